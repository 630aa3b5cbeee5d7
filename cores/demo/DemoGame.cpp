/*
 * Plays the game in whole steps: each one moves the hazards first, then takes the players in index
 * order through moving, catching and being hit. Positions and speeds count in UNITs, while
 * collisions are judged on whole pixels. All random draws come from one generator, so their number
 * and order are part of what a seed plays out. Write and Read must list the same fields in the
 * same order, and Read hands out a game only once IsValid has confirmed the limits that the
 * movement code keeps.
 */
#include "cores/demo/DemoGame.h"

#include "cores/demo/ByteReader.h"
#include "cores/demo/ByteWriter.h"

#include <algorithm>

namespace Demo {

namespace {

constexpr std::uint8_t MAGIC[4] = {'K', 'D', 'G', '1'};
constexpr std::int32_t PLAYER_SPEED = 2 * DemoGame::UNIT;
constexpr std::int32_t DASH_SPEED = 4 * DemoGame::UNIT;
// Hazard speed per step of HazardSpeed, in units per frame along each axis.
constexpr std::int32_t HAZARD_STEP = 3 * DemoGame::UNIT / 4;
constexpr int CORNER_MARGIN = 8;

// Both boxes are cut to whole pixels first, and boxes that only touch do not overlap: a 12-pixel
// player at x 8 misses a gem at x 20, as 20 < 8 + 12 is false, but can meet one at 19.
bool Overlap(std::int32_t ax, std::int32_t ay, int aSize, std::int32_t bx, std::int32_t by, int bSize)
{
    ax /= DemoGame::UNIT;
    ay /= DemoGame::UNIT;
    bx /= DemoGame::UNIT;
    by /= DemoGame::UNIT;
    return ax < bx + bSize && bx < ax + aSize && ay < by + bSize && by < ay + aSize;
}

// Both ends count, since a clamped position may lie right on the edge.
bool Within(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

} // namespace

DemoGame::DemoGame(int width, int height, std::uint32_t seed, HazardSpeed speed)
    : m_width(width), m_height(height), m_seed(seed), m_random(seed), m_speed(speed)
{
    for (int i = 0; i < PLAYERS; ++i) {
        PlacePlayer(i);
    }
    for (int i = 0; i < GEMS; ++i) {
        PlaceGem(i);
    }
    for (Hazard& hazard : m_hazards) {
        hazard.x = static_cast<std::int32_t>(m_random.Below(static_cast<std::uint32_t>(m_width - HAZARD_SIZE))) * UNIT;
        hazard.y = (HUD_HEIGHT + static_cast<std::int32_t>(m_random.Below(static_cast<std::uint32_t>(m_height - HUD_HEIGHT - HAZARD_SIZE)))) * UNIT;
        // One draw settles both signs, bit 0 for x and bit 1 for y: 2 gives left and down.
        // ApplySpeed then reads only the sign and puts in the real speed.
        std::uint32_t direction = m_random.Below(4);
        hazard.dx = direction & 1 ? 1 : -1;
        hazard.dy = direction & 2 ? 1 : -1;
        ApplySpeed(hazard);
    }
}

// Odd players go to the right, 2 and 3 to the bottom: on a 320x224 field player 3 stands at pixel
// 300, 204. Score and hitFrames stay untouched, which lets Step use this after a hit as well.
void DemoGame::PlacePlayer(int index)
{
    bool right = index % 2 == 1;
    bool bottom = index >= 2;
    m_players[index].x = (right ? m_width - CORNER_MARGIN - PLAYER_SIZE : CORNER_MARGIN) * UNIT;
    m_players[index].y = (bottom ? m_height - CORNER_MARGIN - PLAYER_SIZE : HUD_HEIGHT + CORNER_MARGIN) * UNIT;
}

// Takes three draws, for x, y and color in that order. The spot is not compared with players or
// other gems, so a gem may appear on top of one.
void DemoGame::PlaceGem(int index)
{
    Gem& gem = m_gems[index];
    gem.x = static_cast<std::int32_t>(m_random.Below(static_cast<std::uint32_t>(m_width - GEM_SIZE))) * UNIT;
    gem.y = (HUD_HEIGHT + static_cast<std::int32_t>(m_random.Below(static_cast<std::uint32_t>(m_height - HUD_HEIGHT - GEM_SIZE)))) * UNIT;
    gem.color = static_cast<std::uint8_t>(m_random.Below(4));
}

void DemoGame::ApplySpeed(Hazard& hazard) const
{
    std::int32_t speed = static_cast<std::int32_t>(m_speed) * HAZARD_STEP;
    hazard.dx = hazard.dx < 0 ? -speed : speed;
    hazard.dy = hazard.dy < 0 ? -speed : speed;
}

void DemoGame::SetHazardSpeed(HazardSpeed speed)
{
    m_speed = speed;
    for (Hazard& hazard : m_hazards) {
        ApplySpeed(hazard);
    }
}

void DemoGame::MovePlayer(Player& player, std::uint8_t input)
{
    std::int32_t speed = input & DASH ? DASH_SPEED : PLAYER_SPEED;
    // Opposite directions held together cancel out, and a diagonal goes at full speed on both
    // axes.
    std::int32_t dx = (input & RIGHT ? speed : 0) - (input & LEFT ? speed : 0);
    std::int32_t dy = (input & DOWN ? speed : 0) - (input & UP ? speed : 0);
    player.x = std::clamp(player.x + dx, 0, (m_width - PLAYER_SIZE) * UNIT);
    player.y = std::clamp(player.y + dy, HUD_HEIGHT * UNIT, (m_height - PLAYER_SIZE) * UNIT);
}

void DemoGame::MoveHazard(Hazard& hazard)
{
    const std::int32_t maxX = (m_width - HAZARD_SIZE) * UNIT;
    const std::int32_t minY = HUD_HEIGHT * UNIT;
    const std::int32_t maxY = (m_height - HAZARD_SIZE) * UNIT;
    hazard.x += hazard.dx;
    hazard.y += hazard.dy;
    if (hazard.x < 0 || hazard.x > maxX) {
        // Putting the hazard back on the edge before turning it round makes the next step lead
        // inward, so it cannot stick there flipping its sign. From x 79800 with dx 384 and maxX
        // 79872, it ends at 79872 with dx -384.
        hazard.x = std::clamp(hazard.x, 0, maxX);
        hazard.dx = -hazard.dx;
    }
    if (hazard.y < minY || hazard.y > maxY) {
        hazard.y = std::clamp(hazard.y, minY, maxY);
        hazard.dy = -hazard.dy;
    }
}

void DemoGame::Step(const std::array<std::uint8_t, PLAYERS>& inputs, std::vector<Event>& events)
{
    events.clear();
    ++m_frame;
    for (Hazard& hazard : m_hazards) {
        MoveHazard(hazard);
    }
    for (int p = 0; p < PLAYERS; ++p) {
        Player& player = m_players[p];
        // Counted down before the hit test: a hit sets 45, the next 44 steps skip the hazards and
        // the 45th can hit again. Moving and catching go on meanwhile.
        if (player.hitFrames > 0) {
            --player.hitFrames;
        }
        MovePlayer(player, inputs[p]);
        for (int g = 0; g < GEMS; ++g) {
            if (Overlap(player.x, player.y, PLAYER_SIZE, m_gems[g].x, m_gems[g].y, GEM_SIZE)) {
                player.score = static_cast<std::uint8_t>(std::min(player.score + 1, MAX_SCORE));
                // Moved at once, so when two players reach the same gem in one step, the lower
                // index gets it.
                PlaceGem(g);
                events.push_back({EventKind::Catch, static_cast<std::uint8_t>(p)});
            }
        }
        if (player.hitFrames > 0) {
            continue;
        }
        for (const Hazard& hazard : m_hazards) {
            if (Overlap(player.x, player.y, PLAYER_SIZE, hazard.x, hazard.y, HAZARD_SIZE)) {
                player.score = static_cast<std::uint8_t>(player.score > 0 ? player.score - 1 : 0);
                player.hitFrames = HIT_FRAMES;
                PlacePlayer(p);
                events.push_back({EventKind::Hit, static_cast<std::uint8_t>(p)});
                break;
            }
        }
    }
}

void DemoGame::Write(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter out(bytes);
    for (std::uint8_t byte : MAGIC) {
        out.U8(byte);
    }
    out.I32(m_width);
    out.I32(m_height);
    out.U32(m_seed);
    out.U32(m_frame);
    out.U32(m_random.State());
    out.U8(static_cast<std::uint8_t>(m_speed));
    for (const Player& player : m_players) {
        out.I32(player.x);
        out.I32(player.y);
        out.U8(player.score);
        out.U8(player.hitFrames);
    }
    for (const Gem& gem : m_gems) {
        out.I32(gem.x);
        out.I32(gem.y);
        out.U8(gem.color);
    }
    for (const Hazard& hazard : m_hazards) {
        out.I32(hazard.x);
        out.I32(hazard.y);
        out.I32(hazard.dx);
        out.I32(hazard.dy);
    }
}

std::optional<DemoGame> DemoGame::Read(ByteReader& in, int width, int height)
{
    for (std::uint8_t byte : MAGIC) {
        if (in.U8() != byte) {
            return std::nullopt;
        }
    }
    std::int32_t readWidth = in.I32();
    std::int32_t readHeight = in.I32();
    std::uint32_t seed = in.U32();
    if (readWidth != width || readHeight != height) {
        return std::nullopt;
    }
    // The constructor makes its own draws and fills in fresh objects, all of which are overwritten
    // below; m_random has to be set after it for the saved sequence to go on.
    DemoGame game(width, height, seed, HazardSpeed::Normal);
    game.m_frame = in.U32();
    game.m_random = DemoRandom(in.U32());
    // Any byte fits the enum's underlying type, so an unknown speed is merely held here until
    // IsValid turns it down.
    game.m_speed = static_cast<HazardSpeed>(in.U8());
    for (Player& player : game.m_players) {
        player.x = in.I32();
        player.y = in.I32();
        player.score = in.U8();
        player.hitFrames = in.U8();
    }
    for (Gem& gem : game.m_gems) {
        gem.x = in.I32();
        gem.y = in.I32();
        gem.color = in.U8();
    }
    for (Hazard& hazard : game.m_hazards) {
        hazard.x = in.I32();
        hazard.y = in.I32();
        hazard.dx = in.I32();
        hazard.dy = in.I32();
    }
    if (!in.Ok() || !game.IsValid()) {
        return std::nullopt;
    }
    return game;
}

bool DemoGame::IsValid() const
{
    if (m_speed < HazardSpeed::Slow || m_speed > HazardSpeed::Fast) {
        return false;
    }
    const std::int32_t top = HUD_HEIGHT * UNIT;
    for (const Player& player : m_players) {
        if (!Within(player.x, 0, (m_width - PLAYER_SIZE) * UNIT) || !Within(player.y, top, (m_height - PLAYER_SIZE) * UNIT) ||
            player.score > MAX_SCORE || player.hitFrames > HIT_FRAMES) {
            return false;
        }
    }
    for (const Gem& gem : m_gems) {
        if (!Within(gem.x, 0, (m_width - GEM_SIZE) * UNIT) || !Within(gem.y, top, (m_height - GEM_SIZE) * UNIT) || gem.color > 3) {
            return false;
        }
    }
    // Hazards must move at exactly this speed in either direction, so a state whose m_speed
    // disagrees with a dx or dy is refused.
    std::int32_t speed = static_cast<std::int32_t>(m_speed) * HAZARD_STEP;
    for (const Hazard& hazard : m_hazards) {
        if (!Within(hazard.x, 0, (m_width - HAZARD_SIZE) * UNIT) || !Within(hazard.y, top, (m_height - HAZARD_SIZE) * UNIT) ||
            (hazard.dx != speed && hazard.dx != -speed) || (hazard.dy != speed && hazard.dy != -speed)) {
            return false;
        }
    }
    return true;
}

} // namespace Demo

/*
 * Paints the field into a canvas of 0xRRGGBB words, then packs that canvas into the frame's bytes.
 * Draw runs the whole path: background, scores, gems, hazards and players, each laid over what
 * came before, and Encode last. All painting goes through Fill, which clips to the field, so
 * callers may pass rectangles that reach past its edges.
 */
#include "cores/demo/DemoRenderer.h"

#include <algorithm>
#include <cstring>

namespace Demo {

namespace {

constexpr std::uint32_t PLAYER_COLORS[DemoGame::PLAYERS] = {0xE04040, 0x4060E0, 0x40C040, 0xE0C020};
constexpr std::uint32_t GEM_COLORS[4] = {0x40E0E0, 0xE040E0, 0xF09030, 0xF0F0F0};
constexpr std::uint32_t BACKGROUNDS[4] = {0x102030, 0x201828, 0x142414, 0x282010};
// Added to a background as one number, so no channel may carry into the next: the highest, 0x30,
// becomes 0x3C.
constexpr std::uint32_t GRID_LIFT = 0x0C0C0C;
constexpr std::uint32_t HUD_COLOR = 0x000000;
constexpr std::uint32_t HAZARD_COLOR = 0xF0F0F0;
constexpr std::uint32_t HAZARD_CORE = 0xC02020;
constexpr std::uint32_t BLINK_COLOR = 0xFFFFFF;
constexpr int GRID = 16;
constexpr int DIGIT_SCALE = 2;
// Rows of each digit, three bits a row from the left.
constexpr std::uint8_t DIGITS[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

int Pixels(std::int32_t units)
{
    return units / DemoGame::UNIT;
}

} // namespace

// The canvas needs 320 * 224 = 71680 pixels in either orientation. Pitch() reads m_rgb565 while
// m_frame is being built, so m_rgb565 must stay declared before m_frame.
DemoRenderer::DemoRenderer(bool vertical, bool rgb565)
    : m_vertical(vertical), m_rgb565(rgb565),
      m_canvas(static_cast<std::size_t>(WIDTH) * HEIGHT), m_frame(Pitch() * HEIGHT)
{
}

void DemoRenderer::Fill(int x, int y, int width, int height, std::uint32_t color)
{
    int left = std::max(x, 0);
    int top = std::max(y, 0);
    int right = std::min(x + width, FieldWidth());
    int bottom = std::min(y + height, FieldHeight());
    for (int row = top; row < bottom; ++row) {
        std::uint32_t* line = m_canvas.data() + static_cast<std::size_t>(row) * FieldWidth();
        // For a rectangle wholly off one side, left can exceed right; the max then makes the range
        // empty instead of reversed.
        std::fill(line + left, line + std::max(left, right), color);
    }
}

void DemoRenderer::DrawBackground(std::uint32_t seed)
{
    std::uint32_t base = BACKGROUNDS[seed % 4];
    Fill(0, 0, FieldWidth(), FieldHeight(), base);
    for (int x = 0; x < FieldWidth(); x += GRID) {
        Fill(x, DemoGame::HUD_HEIGHT, 1, FieldHeight(), base + GRID_LIFT);
    }
    for (int y = DemoGame::HUD_HEIGHT; y < FieldHeight(); y += GRID) {
        Fill(0, y, FieldWidth(), 1, base + GRID_LIFT);
    }
    Fill(0, 0, FieldWidth(), DemoGame::HUD_HEIGHT, HUD_COLOR);
}

void DemoRenderer::DrawDigit(int x, int y, int digit, std::uint32_t color)
{
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Bit 4 is the left column, 2 the middle and 1 the right, so a row of 6 lights the
            // left two.
            if (DIGITS[digit][row] & (4 >> column)) {
                Fill(x + column * DIGIT_SCALE, y + row * DIGIT_SCALE, DIGIT_SCALE, DIGIT_SCALE, color);
            }
        }
    }
}

void DemoRenderer::DrawScores(const DemoGame& game)
{
    int slot = FieldWidth() / DemoGame::PLAYERS;
    for (int p = 0; p < DemoGame::PLAYERS; ++p) {
        int x = p * slot + 4;
        int score = game.Players()[p].score;
        Fill(x, 4, 8, 8, PLAYER_COLORS[p]);
        // Tens, then units: 47 draws 4 and 7. DrawDigit indexes its table unchecked, so the score
        // must be 0 to 99.
        DrawDigit(x + 12, 3, score / 10, PLAYER_COLORS[p]);
        DrawDigit(x + 20, 3, score % 10, PLAYER_COLORS[p]);
    }
}

std::span<const std::uint8_t> DemoRenderer::Draw(const DemoGame& game)
{
    DrawBackground(game.Seed());
    DrawScores(game);
    for (const DemoGame::Gem& gem : game.Gems()) {
        Fill(Pixels(gem.x), Pixels(gem.y), DemoGame::GEM_SIZE, DemoGame::GEM_SIZE, GEM_COLORS[gem.color]);
    }
    for (const DemoGame::Hazard& hazard : game.Hazards()) {
        Fill(Pixels(hazard.x), Pixels(hazard.y), DemoGame::HAZARD_SIZE, DemoGame::HAZARD_SIZE, HAZARD_COLOR);
        Fill(Pixels(hazard.x) + 2, Pixels(hazard.y) + 2, DemoGame::HAZARD_SIZE - 4, DemoGame::HAZARD_SIZE - 4, HAZARD_CORE);
    }
    for (int p = 0; p < DemoGame::PLAYERS; ++p) {
        const DemoGame::Player& player = game.Players()[p];
        // The colour swaps every 4 frames: hitFrames of 4 to 7 or 12 to 15 show white, 0 to 3 or 8
        // to 11 the player's own.
        bool blink = player.hitFrames > 0 && (player.hitFrames / 4) % 2 == 1;
        std::uint32_t color = blink ? BLINK_COLOR : PLAYER_COLORS[p];
        // Halves all channels at once; the mask drops the bits that cross into the channel below.
        // White becomes 0x7FFFFF, then 0x7F7F7F. The next Fill leaves this as a rim 2 pixels wide.
        Fill(Pixels(player.x), Pixels(player.y), DemoGame::PLAYER_SIZE, DemoGame::PLAYER_SIZE, color / 2 & 0x7F7F7F);
        Fill(Pixels(player.x) + 2, Pixels(player.y) + 2, DemoGame::PLAYER_SIZE - 4, DemoGame::PLAYER_SIZE - 4, color);
    }
    Encode();
    return m_frame;
}

// When turned, a canvas row is HEIGHT pixels long, so frame pixel (0, 0) comes from index 319 *
// 224 + 0 = 71456, the start of the field's bottom row.
void DemoRenderer::Encode()
{
    for (int y = 0; y < HEIGHT; ++y) {
        std::uint8_t* row = m_frame.data() + static_cast<std::size_t>(y) * Pitch();
        for (int x = 0; x < WIDTH; ++x) {
            // Turned: frame pixel (x, y) shows field pixel (y, WIDTH - 1 - x).
            std::size_t source = m_vertical ? static_cast<std::size_t>(WIDTH - 1 - x) * HEIGHT + y
                                            : static_cast<std::size_t>(y) * WIDTH + x;
            std::uint32_t color = m_canvas[source];
            if (m_rgb565) {
                // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xE04040 packs to 0xE000 |
                // 0x0200 | 0x0008 = 0xE208.
                auto packed = static_cast<std::uint16_t>(((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) | ((color >> 3) & 0x001F));
                std::memcpy(row + x * 2, &packed, sizeof(packed));
            } else {
                std::memcpy(row + x * 4, &color, sizeof(color));
            }
        }
    }
}

} // namespace Demo

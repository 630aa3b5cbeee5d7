#pragma once

// The demo game: up to four players steer squares around a field, catch the gems that
// appear on it (a point each) and dodge the bouncing hazards (a point lost and back to
// the corner). Integer arithmetic only, so that the same seed and inputs give the same
// game everywhere.
#include "cores/demo/ByteReader.h"
#include "cores/demo/DemoRandom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Demo {

class DemoGame {
public:
    static constexpr int PLAYERS = 4;
    static constexpr int GEMS = 3;
    static constexpr int HAZARDS = 2;
    static constexpr int PLAYER_SIZE = 12;
    static constexpr int GEM_SIZE = 8;
    static constexpr int HAZARD_SIZE = 8;
    // Rows at the top that show the scores.
    static constexpr int HUD_HEIGHT = 16;
    static constexpr int MAX_SCORE = 99;
    // Positions count 1/256 of a pixel.
    static constexpr std::int32_t UNIT = 256;
    // Frames a hit player blinks and cannot be hit again.
    static constexpr int HIT_FRAMES = 45;

    // Input bits of one player's frame.
    static constexpr std::uint8_t UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8, DASH = 16;

    enum class HazardSpeed : std::uint8_t { Slow = 1, Normal = 2, Fast = 3 };

    enum class EventKind : std::uint8_t { Catch, Hit };
    struct Event {
        EventKind kind;
        std::uint8_t player;
    };

    struct Player {
        std::int32_t x = 0, y = 0;
        std::uint8_t score = 0;
        std::uint8_t hitFrames = 0;
    };
    struct Gem {
        std::int32_t x = 0, y = 0;
        std::uint8_t color = 0;
    };
    struct Hazard {
        std::int32_t x = 0, y = 0, dx = 0, dy = 0;
    };

    // A new game on a field of this size (in pixels), seeded from the game file.
    DemoGame(int width, int height, std::uint32_t seed, HazardSpeed speed);

    // One frame with each player's input bits; returns what happened in it.
    // The events of the step go to `events`, which is emptied first (a buffer the caller keeps).
    void Step(const std::array<std::uint8_t, PLAYERS>& inputs, std::vector<Event>& events);
    void SetHazardSpeed(HazardSpeed speed);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t Frame() const { return m_frame; }
    std::uint32_t Seed() const { return m_seed; }
    const std::array<Player, PLAYERS>& Players() const { return m_players; }
    const std::array<Gem, GEMS>& Gems() const { return m_gems; }
    const std::array<Hazard, HAZARDS>& Hazards() const { return m_hazards; }

    // The whole game as little-endian bytes, and back. Read fails (nullopt) on bytes that
    // are not a game of this field size.
    void Write(std::vector<std::uint8_t>& bytes) const;
    static std::optional<DemoGame> Read(ByteReader& in, int width, int height);

private:
    void PlacePlayer(int index);
    void PlaceGem(int index);
    void MovePlayer(Player& player, std::uint8_t input);
    void MoveHazard(Hazard& hazard);
    void ApplySpeed(Hazard& hazard) const;
    bool IsValid() const;

    std::int32_t m_width;
    std::int32_t m_height;
    std::uint32_t m_seed;
    std::uint32_t m_frame = 0;
    DemoRandom m_random;
    HazardSpeed m_speed;
    std::array<Player, PLAYERS> m_players{};
    std::array<Gem, GEMS> m_gems{};
    std::array<Hazard, HAZARDS> m_hazards{};
};

} // namespace Demo

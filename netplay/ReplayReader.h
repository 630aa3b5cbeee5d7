#pragma once

#include "netplay/ReplayFormat.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

// A replay file read whole and checked: its game, and the stretches of play it holds,
// each from a starting state. A file cut off (a crash) reads up to its last complete
// record and says so; a damaged or foreign one is refused with the reason.
class ReplayReader {
public:
    // Nothing is decompressed beyond this: a recording of hours is far smaller.
    static constexpr std::size_t MAX_CONTENT = 512u << 20;

    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // A stretch of play: from `firstStep` with `state` (empty: the freshly loaded game, or
    // the reset game when it is not the first), the input of each step in turn, and the
    // hashes of the states as steps within it are about to run.
    struct Segment {
        std::int32_t firstStep = 0;
        std::vector<std::uint8_t> state;
        std::vector<ReplayFormat::Words> steps;
        std::vector<std::pair<std::int32_t, std::uint32_t>> hashes;

        std::int32_t EndStep() const { return firstStep + std::int32_t(steps.size()); }
    };

    struct Replay {
        ReplayFormat::Game game;
        std::vector<Segment> segments;
        // False when the file was cut off before the game ended.
        bool complete = false;
    };

    static Replay Read(const std::filesystem::path& file);
    static Replay Parse(std::span<const std::uint8_t> bytes);
};

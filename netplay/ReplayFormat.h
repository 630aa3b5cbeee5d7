#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The replay file's layout, shared by its writer and its reader (the README documents
// it). A file is the magic "KRPL", a 16-bit version, then one zlib stream of records:
// a type byte, a 32-bit payload length and the payload, all little-endian. The stream is
// flushed once a second, so a file cut off anywhere reads up to its last flush.
namespace ReplayFormat {

constexpr std::array<std::uint8_t, 4> MAGIC = {'K', 'R', 'P', 'L'};
constexpr std::uint16_t VERSION = 1;
constexpr std::size_t HEADER_SIZE = MAGIC.size() + 2;
// No record is larger than a core state may be.
constexpr std::uint32_t MAX_RECORD = 64u << 20;
constexpr std::size_t SLOTS = 4;

enum class Record : std::uint8_t {
    // The ROM set's name and file, the core's name, version and library file, and the recording's start
    // (seconds since 1970); first in every file.
    Game = 1,
    // The game goes on from this step with this core state; an empty state is the
    // freshly loaded game (step 0) or, later, the game reset to step 0.
    Start = 2,
    // The four slots' input words of consecutive steps from a first step.
    Input = 3,
    // The hash of the core's state as the step is about to run.
    Hash = 4,
    // The game ended normally; the step after the last one recorded.
    End = 5,
};

using Words = std::array<std::uint16_t, SLOTS>;

struct Game {
    std::string romName;
    std::string romFile;
    std::string coreName;
    std::string coreVersion;
    // The core library it was played with.
    std::string coreFile;
    std::int64_t startedAt = 0;
};

} // namespace ReplayFormat

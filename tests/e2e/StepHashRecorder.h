#pragma once

#include "engine/Ref.h"
#include "netplay/EmulatorCore.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace KestrelTest {

// Follows an online game step by step and keeps a hash of the core's state after each
// step; a replayed step replaces what its first run left. Written to a file at the end
// as "step hash" lines, with the game's counters on a summary line, for the test that
// compares clients.
class StepHashRecorder {
public:
    // Before the game's first step.
    void Follow(EmulatorCore& game);
    // Null before the game screen opens and after it closes.
    EmulatorCore* Game() const { return m_game.Get(); }

    // A round trip the server manager measured, in milliseconds.
    void AddPing(std::int32_t milliseconds) { m_pings.push_back(milliseconds); }

    // From the time `step` runs on, the game differs from the room's: the core runs one
    // frame more there, every time that step runs, until the game has been repaired.
    void CorruptAfter(std::int32_t step) { m_corruptStep = step; }

    // The counters of the game, the first and last step it ran, the deepest replay (in
    // steps) and the median of the round trips measured.
    std::string Summary() const;
    void Write(const std::filesystem::path& file) const;

private:
    void Record(std::int32_t step);
    void Corrupt(EmulatorCore& game, std::int32_t step);

    Oak::Ref<EmulatorCore> m_game;
    std::map<std::int32_t, std::uint64_t> m_hashes;
    std::vector<std::uint8_t> m_state;
    std::int32_t m_replayFrames = 0;
    // The most steps one replay went back, and the step reported last.
    std::int32_t m_deepestReplay = 0;
    std::optional<std::int32_t> m_lastStep;
    std::vector<std::int32_t> m_pings;
    std::int32_t m_bigCatchups = 0;
    std::optional<std::int32_t> m_corruptStep;
    bool m_corruptionTold = false;
};

} // namespace KestrelTest

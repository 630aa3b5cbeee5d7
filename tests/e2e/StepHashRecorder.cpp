#include "tests/e2e/StepHashRecorder.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace KestrelTest {

void StepHashRecorder::Follow(EmulatorCore& game)
{
    m_game = &game;
    // The observer captures this, so the recorder must outlive the game's last step.
    game.SetStepObserver([this](std::int32_t step) { Record(step); });
}

void StepHashRecorder::Record(std::int32_t step)
{
    EmulatorCore* game = m_game.Get();
    Libretro::Core* core = game ? game->GetCore() : nullptr;
    if (!core) {
        return;
    }
    Corrupt(*game, step);
    if (m_lastStep && step <= *m_lastStep) {
        // A replay starts again from an earlier step.
        m_deepestReplay = std::max(m_deepestReplay, *m_lastStep - step + 1);
    }
    m_lastStep = step;
    m_state.resize(static_cast<std::size_t>(core->GetSerializationSize()));
    if (!core->Serialize(m_state)) {
        throw std::runtime_error("the core could not save its state");
    }
    // The standard library's byte hash: quick, and not slowed by the sanitizer's checks.
    m_hashes[step] = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(m_state.data()), m_state.size()));
    // Kept here as well: the counters are gone with the game screen.
    m_replayFrames = game->ReplayFrames();
    m_bigCatchups = game->BigCatchups();
}

// Rerun on a replay of that step too, so that a rollback cannot undo it.
void StepHashRecorder::Corrupt(EmulatorCore& game, std::int32_t step)
{
    if (step != m_corruptStep || game.GetSyncCheck().Repairs() > 0) {
        return;
    }
    game.GetCore()->Run();
    if (!m_corruptionTold) {
        m_corruptionTold = true;
        std::printf("corrupted the state after step %d\n", step);
        std::fflush(stdout);
    }
}

std::string StepHashRecorder::Summary() const
{
    std::string first = m_hashes.empty() ? "none" : std::to_string(m_hashes.begin()->first);
    std::string last = m_hashes.empty() ? "none" : std::to_string(m_hashes.rbegin()->first);
    std::vector<std::int32_t> pings = m_pings;
    std::sort(pings.begin(), pings.end());
    std::string ping = pings.empty() ? "none" : std::to_string(pings[pings.size() / 2]);
    return "steps " + first + " to " + last + ", replayed " + std::to_string(m_replayFrames) + ", deepest replay " +
           std::to_string(m_deepestReplay) + ", big catch-ups " + std::to_string(m_bigCatchups) + ", median ping " + ping;
}

void StepHashRecorder::Write(const std::filesystem::path& file) const
{
    std::ofstream out(file);
    for (const auto& [step, hash] : m_hashes) {
        out << step << ' ' << hash << '\n';
    }
    // Flushing here brings out a failed open or write while it can still be reported.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace KestrelTest

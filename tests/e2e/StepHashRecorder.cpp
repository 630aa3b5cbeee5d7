#include "tests/e2e/StepHashRecorder.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace KestrelTest {

namespace {

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

} // namespace

void StepHashRecorder::Follow(EmulatorCore& game)
{
    m_game = &game;
    game.SetStepObserver([this](std::int32_t step) { Record(step); });
}

void StepHashRecorder::Record(std::int32_t step)
{
    EmulatorCore* game = m_game.Get();
    Libretro::Core* core = game ? game->GetCore() : nullptr;
    if (!core) {
        return;
    }
    std::vector<std::uint8_t> state(static_cast<std::size_t>(core->GetSerializationSize()));
    if (!core->Serialize(state)) {
        throw std::runtime_error("the core could not save its state");
    }
    m_hashes[step] = Fnv1a(state);
    // Kept here as well: the counters are gone with the game screen.
    m_replayFrames = game->ReplayFrames();
    m_bigCatchups = game->BigCatchups();
}

std::string StepHashRecorder::Summary() const
{
    std::string first = m_hashes.empty() ? "none" : std::to_string(m_hashes.begin()->first);
    std::string last = m_hashes.empty() ? "none" : std::to_string(m_hashes.rbegin()->first);
    return "steps " + first + " to " + last + ", replayed " + std::to_string(m_replayFrames) + ", big catch-ups " +
           std::to_string(m_bigCatchups);
}

void StepHashRecorder::Write(const std::filesystem::path& file) const
{
    std::ofstream out(file);
    for (const auto& [step, hash] : m_hashes) {
        out << step << ' ' << hash << '\n';
    }
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace KestrelTest

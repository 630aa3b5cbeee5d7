// The online frame loop's cost against the bare core, measured side by side in each
// iteration so that both see the same machine at the same moment: a displayed frame of
// the game screen (the engine's frame with one step, its state saved) against one
// retro_run and one retro_serialize of a private copy of the same core, started from the
// hosted game's state, on the demo core and on Debian's nestopia; and replays of
// 8 and 60 steps against the same number of bare saves and runs after one load, and
// against one bare step.
#include "bench/libretro/BareCore.h"
#include "libretro/CoreLocator.h"
#include "tests/libretro/TestRoms.h"
#include "tests/netplay/OnlineHarness.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The core a game is played on, and its game.
struct GameCore {
    std::filesystem::path library;
    // Empty: the harness's own demo game.
    std::vector<std::uint8_t> rom;
};

GameCore Demo()
{
    return {KESTREL_DEMO_CORE_FILE, {}};
}

GameCore Nestopia()
{
    Libretro::CoreLocator::Places places;
    places.folders = Libretro::CoreLocator::SystemFolders();
    return {Libretro::CoreLocator::Find("nestopia_libretro", places), KestrelTest::TestRoms::Nes()};
}

// An online game in steady play, past the first lap of its rollback ring, with a bare
// copy of its core beside it.
struct SideBySide {
    explicit SideBySide(const GameCore& core = Demo()) : game(core), bare(core.library, folder.Path(), Rom())
    {
        EmulatorCore& played = harness.Play();
        harness.host.RunUntil([&] { return played.GetActualStep() > 300; }, 400);
        // From the hosted game's moment on, both play the same frames, which on a real
        // game cost more or less from one scene to the next.
        // A core's state may shrink after its first frame (nestopia's does).
        bare.Run();
        std::vector<std::uint8_t> now(static_cast<std::size_t>(played.GetCore()->GetSerializationSize()));
        if (!played.GetCore()->Serialize(now) || !bare.Unserialize(now)) {
            throw std::runtime_error("the bare core cannot take the hosted game's state");
        }
        state.resize(bare.SerializeSize());
    }

    // The game's file, written over the harness's demo game when the core has its own.
    std::vector<std::uint8_t> Rom() const
    {
        if (!game.rom.empty()) {
            Libretro::CoreLocator::SetCommandLineCore(game.library);
            std::ofstream(harness.rom, std::ios::binary)
                .write(reinterpret_cast<const char*>(game.rom.data()), static_cast<std::streamsize>(game.rom.size()));
        }
        std::ifstream in(harness.rom, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    KestrelTest::OnlineHarness harness;
    KestrelTest::TempFolder folder;
    GameCore game;
    KestrelBench::BareCore bare;
    std::vector<std::uint8_t> state = std::vector<std::uint8_t>(bare.SerializeSize());
};

double PerIteration(Clock::duration total, const benchmark::State& state)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(total).count()) / static_cast<double>(state.iterations());
}

void Report(benchmark::State& state, Clock::duration bare, Clock::duration loop, const char* loopName)
{
    double bareNs = PerIteration(bare, state);
    double loopNs = PerIteration(loop, state);
    state.counters["bare_ns"] = bareNs;
    state.counters[loopName] = loopNs;
    state.counters["to_bare"] = bareNs > 0 ? loopNs / bareNs : 0;
}

void OnlineFrame(benchmark::State& state, GameCore (*core)())
{
    SideBySide side(core());
    Clock::duration bare{};
    Clock::duration frame{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        side.bare.Serialize(side.state);
        side.bare.Run();
        Clock::time_point middle = Clock::now();
        side.harness.host.RunFrames(1);
        frame += Clock::now() - middle;
        bare += middle - start;
    }
    Report(state, bare, frame, "frame_ns");
    state.counters["state_bytes"] = static_cast<double>(side.state.size());
}

void Replay(benchmark::State& state, std::int32_t steps)
{
    SideBySide side;
    EmulatorCore& game = side.harness.Game();
    std::int32_t now = game.GetActualStep();
    Clock::duration bare{};
    Clock::duration bareStep{};
    Clock::duration replay{};
    for (auto _ : state) {
        Clock::time_point stepStart = Clock::now();
        side.bare.Serialize(side.state);
        side.bare.Run();
        Clock::time_point start = Clock::now();
        bareStep += start - stepStart;
        side.bare.Unserialize(side.state);
        for (std::int32_t i = 0; i < steps; ++i) {
            side.bare.Serialize(side.state);
            side.bare.Run();
        }
        Clock::time_point middle = Clock::now();
        game.ReplaySteps(now - steps, now);
        replay += Clock::now() - middle;
        bare += middle - start;
    }
    Report(state, bare, replay, "replay_ns");
    state.counters["replay_ns_per_step"] = PerIteration(replay, state) / steps;
    // The replay in bare steps (a save and a run): a replay of n steps that loads once
    // and saves again only the steps after the first costs about n of them.
    state.counters["to_bare_step"] = PerIteration(replay, state) / PerIteration(bareStep, state);
}

} // namespace

BENCHMARK_CAPTURE(OnlineFrame, demo, &Demo)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OnlineFrame, nestopia, &Nestopia)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Replay, 8_steps, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Replay, 60_steps, 60)->Unit(benchmark::kMicrosecond);

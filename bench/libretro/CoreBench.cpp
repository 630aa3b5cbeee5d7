// The host's cost per frame: Run() plus Serialize() for the demo core and for nestopia,
// and the host's own share of a frame measured against the bare core in the same run.
#include "bench/libretro/BareCore.h"
#include "cores/demo/DemoCoreLocation.h"
#include "libretro/Core.h"
#include "libretro/CoreLocator.h"
#include "tests/libretro/TestRoms.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>

namespace {

struct BenchCore {
    std::filesystem::path library;
    std::vector<std::uint8_t> game;
};

BenchCore Demo()
{
    return {KESTREL_DEMO_CORE_FILE, std::vector<std::uint8_t>{'b', 'e', 'n', 'c', 'h'}};
}

BenchCore Nestopia()
{
    Libretro::CoreLocator::Places places;
    places.folders = Libretro::CoreLocator::SystemFolders();
    return {Libretro::CoreLocator::Find("nestopia_libretro", places), KestrelTest::TestRoms::Nes()};
}

// A running host with the handlers the frame loop would attach, doing no work of
// their own, so that what is measured is the host.
class HostedCore {
public:
    explicit HostedCore(const BenchCore& bench) : m_core(Dirs(bench))
    {
        m_core.Initialize();
        // From a file, as the frame loop loads: some cores want the game's path.
        std::filesystem::path file = m_folder.Path() / "game.bin";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bench.game.data()), static_cast<std::streamsize>(bench.game.size()));
        m_core.LoadGame(file);
        if (!m_core.IsGameLoaded()) {
            throw std::runtime_error("the core refused the game");
        }
        m_core.SetDevice(0, Libretro::DeviceType::Joypad);
        m_core.VideoFrame.Attach(this, [](std::span<const std::uint8_t> pixels) { benchmark::DoNotOptimize(pixels.data()); });
        m_core.Audio.Attach(this, [](std::span<const Libretro::AudioSample> samples) { benchmark::DoNotOptimize(samples.data()); });
        m_core.JoypadButtonStateRequest.Attach(this, [](Libretro::JoypadEvent) { return false; });
        m_state.resize(static_cast<std::size_t>(m_core.GetSerializationSize()));
    }

    Libretro::Core& Core() { return m_core; }
    std::vector<std::uint8_t>& State() { return m_state; }

private:
    static Libretro::LibretroDirs Dirs(const BenchCore& bench)
    {
        Libretro::LibretroDirs dirs;
        dirs.m_libRetroPath = bench.library.string();
        // nestopia refuses a game without a system folder.
        dirs.m_system = dirs.m_save = std::filesystem::temp_directory_path().string();
        return dirs;
    }

    KestrelTest::TempFolder m_folder;
    Libretro::Core m_core;
    std::vector<std::uint8_t> m_state;
};

void RunAndSerialize(benchmark::State& state, const std::function<BenchCore()>& which)
{
    HostedCore hosted(which());
    for (auto _ : state) {
        hosted.Core().Run();
        benchmark::DoNotOptimize(hosted.Core().Serialize(hosted.State()));
    }
    state.counters["state_bytes"] = static_cast<double>(hosted.State().size());
    state.SetItemsProcessed(state.iterations());
}

// Each iteration runs one frame of the bare core and one of the hosted core, timing
// each, so both see the same machine at the same moment.
void HostShare(benchmark::State& state, const std::function<BenchCore()>& which)
{
    BenchCore bench = which();
    KestrelTest::TempFolder folder;
    KestrelBench::BareCore bare(bench.library, folder.Path(), bench.game);
    HostedCore hosted(bench);
    using Clock = std::chrono::steady_clock;
    Clock::duration bareTime{};
    Clock::duration hostedTime{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        bare.Run();
        Clock::time_point middle = Clock::now();
        hosted.Core().Run();
        hostedTime += Clock::now() - middle;
        bareTime += middle - start;
    }
    double frames = static_cast<double>(state.iterations());
    double bareNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(bareTime).count()) / frames;
    double hostedNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(hostedTime).count()) / frames;
    state.counters["bare_ns"] = bareNs;
    state.counters["hosted_ns"] = hostedNs;
    state.counters["host_ns"] = hostedNs - bareNs;
    state.counters["hosted_to_bare"] = bareNs > 0 ? hostedNs / bareNs : 0;
}

} // namespace

BENCHMARK_CAPTURE(RunAndSerialize, demo, &Demo)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunAndSerialize, nestopia, &Nestopia)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HostShare, demo, &Demo)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HostShare, nestopia, &Nestopia)->Unit(benchmark::kMicrosecond);

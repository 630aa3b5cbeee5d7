// How much faster than real time a recording plays back headless with --fast: a demo
// game of one minute with random presses is recorded once, then each iteration plays it
// back with the program itself and checks it. The counter times_real_time is the
// recording's length over the playback's wall time, start-up and all.
#include "tests/support/Process.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

constexpr int RECORDED_STEPS = 3600;

// The one recording in the data folder, made on first use.
const std::filesystem::path& Recording(const KestrelTest::TempFolder& data)
{
    static std::filesystem::path file;
    if (file.empty()) {
        KestrelTest::RunProgram(KESTREL_PROGRAM, {"--headless", "--fast", "--random-input", "--frames", std::to_string(RECORDED_STEPS),
                                                  "--data-dir", data.Path().string()},
                                std::chrono::seconds(120));
        for (const auto& entry : std::filesystem::directory_iterator(data.Path() / "replays")) {
            file = entry.path();
        }
    }
    return file;
}

void BM_ReplayHeadlessFast(benchmark::State& state)
{
    static KestrelTest::TempFolder data;
    const std::filesystem::path& file = Recording(data);
    if (file.empty()) {
        state.SkipWithError("the demo game was not recorded");
        return;
    }
    double wall = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto result = KestrelTest::RunProgram(KESTREL_PROGRAM, {"--replay", file.string(), "--headless", "--fast", "--data-dir", data.Path().string()},
                                              std::chrono::seconds(120));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.status != 0) {
            state.SkipWithError(("the replay did not match: " + result.out + result.err).c_str());
            return;
        }
    }
    double recordedSeconds = RECORDED_STEPS / 60.0 * double(state.iterations());
    state.counters["times_real_time"] = recordedSeconds / wall;
}

} // namespace

BENCHMARK(BM_ReplayHeadlessFast)->Unit(benchmark::kMillisecond)->Iterations(3);

#pragma once

#include "engine/Engine.h"
#include "engine/ManualClock.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/headless/InputScript.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Oak {

// An engine on the headless backend and a manual clock, for tests: it runs frames of an
// exact length with scripted input, in a data folder of its own that it removes at the end.
class TestHost {
public:
    // 1/60 s, rounded to the nanosecond.
    static constexpr Clock::Duration DEFAULT_FRAME = std::chrono::nanoseconds(16'666'667);

    struct Options {
        // A fresh temporary folder when not given.
        std::optional<std::filesystem::path> dataDir;
        std::size_t workerThreads = 2;
        bool paced = true;
    };

    TestHost();
    explicit TestHost(Options options);
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;
    ~TestHost();

    Engine& GetEngine() { return *m_engine; }
    SceneManager& Scenes() { return m_engine->Scenes(); }
    ManualClock& GetClock() { return *m_clock; }
    HeadlessBackend& Backend() { return *m_backend; }
    InputScript& Script() { return m_script; }
    const std::filesystem::path& DataDir() const { return m_dataDir; }

    // Each frame first moves the clock on by `each`, so DeltaTime is exactly that.
    void RunFrames(std::int64_t count, Clock::Duration each = DEFAULT_FRAME);
    // Runs frames until `condition` holds after one; false if it did not within `maxFrames`.
    bool RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames, Clock::Duration each = DEFAULT_FRAME);
    std::int64_t FramesRun() const { return m_framesRun; }

    // Ends the engine, as quitting the program would; the data folder stays until the host goes.
    void Shutdown();

private:
    std::filesystem::path m_dataDir;
    bool m_ownsDataDir = false;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    HeadlessBackend* m_backend = nullptr;
    InputScript m_script;
    std::unique_ptr<Engine> m_engine;
    std::int64_t m_framesRun = 0;
};

} // namespace Oak

/*
 * Builds an engine around a manual clock and a scripted backend, then steps it frame by frame. The
 * backend belongs to the engine, and the host keeps only a plain pointer that Shutdown clears.
 */
#include "engine/headless/TestHost.h"

#include "engine/AppFolders.h"
#include "engine/Application.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Oak {

namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryFolder()
{
    // mkdtemp replaces the X's in place, so the string afterwards holds the real path.
    std::string pattern = (fs::temp_directory_path() / "kestrel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("Cannot create a temporary folder under " + fs::temp_directory_path().string());
    }
    return pattern;
}

} // namespace

TestHost::TestHost() : TestHost(Options{}) {}

TestHost::TestHost(Options options)
{
    m_ownsDataDir = !options.dataDir;
    m_dataDir = options.dataDir ? *options.dataDir : MakeTemporaryFolder();
    // The lookup answers null for every name, so nothing from the machine's environment comes in.
    Application::Configure(AppFolders::Resolve([](const char*) { return nullptr; }, m_dataDir));
    auto backend = std::make_unique<HeadlessBackend>();
    m_backend = backend.get();
    m_backend->SetEventSource([this](std::int64_t frame, std::vector<PlatformEvent>& events) { m_script.EventsFor(frame, events); });
    m_engine = std::make_unique<Engine>(std::move(backend), m_clock, EngineOptions{options.workerThreads, options.paced});
}

TestHost::~TestHost()
{
    // The engine ends before its folder is removed; the error code keeps remove_all from throwing
    // out of the destructor.
    Shutdown();
    if (m_ownsDataDir) {
        std::error_code error;
        fs::remove_all(m_dataDir, error);
    }
}

void TestHost::Shutdown()
{
    m_engine.reset();
    m_backend = nullptr;
}

void TestHost::RunFrames(std::int64_t count, Clock::Duration each)
{
    for (std::int64_t i = 0; i < count; ++i) {
        m_clock->Advance(each);
        m_engine->RunFrame();
        ++m_framesRun;
    }
}

bool TestHost::RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames, Clock::Duration each)
{
    // The condition is tested only after a frame, so a limit of 0 returns false untested.
    for (std::int64_t i = 0; i < maxFrames; ++i) {
        RunFrames(1, each);
        if (condition()) {
            return true;
        }
    }
    return false;
}

} // namespace Oak

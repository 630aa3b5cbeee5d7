#pragma once

#include "engine/Backend.h"
#include "engine/Clock.h"
#include "engine/ComponentRegistry.h"
#include "engine/Input.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneManager.h"
#include "engine/ThreadPool.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiArt.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Oak {

struct EngineOptions {
    std::size_t workerThreads = 2;
    // False: Run goes from one frame to the next at once, for timing the program as a
    // whole (a window's vsync may still hold it to the display's rate), and each frame
    // moves game time on by one period of the target frame rate, as a paced one would.
    bool paced = true;
};

// The platform layer's frame loop. One engine runs at a time and is reached through
// Current(). One displayed frame, in order: the platform's events into input; scene
// loads and unloads; Start of new components; the event system's pointer, navigation
// and submit events; Update; routines; LateUpdate; rendering;
// end-of-frame routines; destruction of what was marked.
class Engine {
public:
    Engine(std::unique_ptr<Backend> backend, std::shared_ptr<Clock> clock, EngineOptions options = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Unloads every scene, so every component gets its OnDestroy.
    ~Engine();

    static Engine& Current();
    static bool Exists();

    SceneManager& Scenes() { return m_scenes; }
    ComponentRegistry& Registry() { return m_registry; }
    RoutineScheduler& Routines() { return m_routines; }
    Input& GetInput() { return m_input; }
    ThreadPool& Pool() { return m_pool; }
    EventSystem& Events() { return m_eventSystem; }
    UiArt& Art() { return m_art; }
    Backend& GetBackend() { return *m_backend; }
    Clock& GetClock() { return *m_clock; }

    void RunFrame();
    // Runs frames paced to the target frame rate (unless the options said not to) until
    // Quit, or until `maxFrames` have run.
    // Returns the number of frames run.
    std::int64_t Run(std::optional<std::int64_t> maxFrames = std::nullopt);

    // From any thread: the loop ends after the current frame.
    void Quit() { m_quit = true; }
    bool IsQuitting() const { return m_quit; }

private:
    void Dispatch(const PlatformEvent& event);
    void SetFocus(bool focused);
    bool IsPaused() const;
    // The target frame rate's period, or none when it has no rate.
    static std::optional<Clock::Duration> FramePeriod();

    static Engine* s_current;

    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<Backend> m_backend;
    RoutineScheduler m_routines;
    ComponentRegistry m_registry;
    SceneManager m_scenes;
    Input m_input;
    ThreadPool m_pool;
    EventSystem m_eventSystem;
    UiArt m_art;
    bool m_paced;
    std::vector<PlatformEvent> m_events;
    std::atomic<bool> m_quit{false};
};

} // namespace Oak

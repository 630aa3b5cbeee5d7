/*
 * Ties the parts together and runs the frame loop. Run repeats RunFrame and sleeps between frames
 * to hold the target rate; RunFrame takes in platform events, then calls the registry, event
 * system, routines and backend in a fixed order. One engine at most is current, and components
 * reach it through Current.
 */
#include "engine/Engine.h"

#include "engine/Application.h"
#include "engine/Screen.h"
#include "engine/Time.h"

#include <stdexcept>

namespace Oak {

Engine* Engine::s_current = nullptr;

Engine::Engine(std::unique_ptr<Backend> backend, std::shared_ptr<Clock> clock, EngineOptions options)
    : m_clock(std::move(clock)), m_backend(std::move(backend)), m_registry(m_routines), m_scenes(m_registry), m_pool(options.workerThreads),
      m_art(m_backend->GetRenderer()), m_paced(options.paced)
{
    if (s_current) {
        throw std::logic_error("Only one engine can run at a time");
    }
    s_current = this;
    Application::ResetRunSettings();
    Screen::ResetSize();
    Time::Start(*m_clock);
}

Engine::~Engine()
{
    // Work items may reach into components: let them finish first.
    m_pool.Shutdown();
    // s_current must still be set here: OnDisable callbacks such as AudioSource's call Current,
    // which throws without an engine.
    m_scenes.UnloadAll();
    m_registry.DestroyMarked();
    m_eventSystem.Reset();
    m_routines.StopEverything();
    Time::Stop();
    s_current = nullptr;
}

Engine& Engine::Current()
{
    if (!s_current) {
        throw std::logic_error("No engine is running");
    }
    return *s_current;
}

bool Engine::Exists()
{
    return s_current != nullptr;
}

void Engine::RunFrame()
{
    m_events.clear();
    m_backend->PollEvents(m_events);
    m_input.BeginFrame();
    for (const PlatformEvent& event : m_events) {
        Dispatch(event);
    }
    // Checked after the events are dispatched, so the event that brings the focus back also ends
    // the pause in this same frame.
    if (IsPaused()) {
        Time::SkipFrame();
        return;
    }
    Time::BeginFrame(m_paced ? std::nullopt : FramePeriod());
    m_scenes.ProcessRequests();
    m_registry.StartPending();
    m_eventSystem.Process(m_scenes, m_input, Time::DeltaTime());
    m_registry.UpdateAll();
    m_routines.ResumeFrame();
    m_registry.LateUpdateAll();
    // After LateUpdate, so that what it changed shows in this frame.
    m_backend->Render();
    m_routines.ResumeEndOfFrame();
    // Destruction comes after the passes and routines above, and Compact after it to close the
    // holes it leaves.
    m_registry.DestroyMarked();
    m_registry.Compact();
}

std::int64_t Engine::Run(std::optional<std::int64_t> maxFrames)
{
    std::int64_t frames = 0;
    Clock::Duration nextFrameAt = m_clock->Now();
    while (!m_quit && (!maxFrames || frames < *maxFrames)) {
        // A paused frame counts towards maxFrames too.
        RunFrame();
        ++frames;
        std::optional<Clock::Duration> period = FramePeriod();
        if (!period || !m_paced) {
            continue;
        }
        // Counted from the last deadline, not from now, so a slightly late frame is made up by a
        // shorter sleep.
        nextFrameAt += *period;
        Clock::Duration now = m_clock->Now();
        // With a 16 ms period and a deadline of 16, being at 20 keeps the schedule and the next
        // deadline is 32; being at 40 is past 32, so the deadline moves to 40.
        if (nextFrameAt + *period < now) {
            // Far behind (a stall, a debugger): start pacing afresh rather than rush.
            nextFrameAt = now;
        } else {
            m_clock->SleepUntil(nextFrameAt);
        }
    }
    return frames;
}

void Engine::Dispatch(const PlatformEvent& event)
{
    switch (event.type) {
    case PlatformEvent::Type::Quit: Quit(); break;
    case PlatformEvent::Type::FocusGained: SetFocus(true); break;
    case PlatformEvent::Type::FocusLost: SetFocus(false); break;
    default: m_input.Apply(event); break;
    }
}

void Engine::SetFocus(bool focused)
{
    // A repeated focus event stops here, so components hear of changes only.
    if (Application::IsFocused() == focused) {
        return;
    }
    Application::SetFocused(focused);
    m_registry.NotifyFocus(focused);
}

std::optional<Clock::Duration> Engine::FramePeriod()
{
    int rate = Application::TargetFrameRate();
    if (rate <= 0) {
        return std::nullopt;
    }
    // Whole nanoseconds: a rate of 60 gives 16,666,666.
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::seconds(1)) / rate;
}

bool Engine::IsPaused() const
{
    return !Application::IsFocused() && !Application::RunInBackground();
}

} // namespace Oak

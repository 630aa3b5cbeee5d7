#include "engine/headless/HeadlessBackend.h"

#include "engine/Engine.h"
#include "engine/SceneRenderer.h"
#include "engine/Screen.h"

namespace Oak {

void HeadlessBackend::PollEvents(std::vector<PlatformEvent>& events)
{
    ++m_polls;
    if (m_source) {
        m_source(m_polls, events);
    }
    // One at a time: taking them all at once would build a new queue every frame.
    while (std::optional<PlatformEvent> event = m_posted.TryPop()) {
        events.push_back(std::move(*event));
    }
}

void HeadlessBackend::Render()
{
    m_renderer.BeginFrame();
    SceneRenderer::DrawScenes(Engine::Current().Scenes(), m_renderer, Screen::Bounds());
    m_renderer.EndFrame();
    ++m_renderedFrames;
}

} // namespace Oak

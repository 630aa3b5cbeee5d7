#include "engine/headless/HeadlessBackend.h"

namespace Oak {

void HeadlessBackend::PollEvents(std::vector<PlatformEvent>& events)
{
    ++m_polls;
    if (m_source) {
        m_source(m_polls, events);
    }
    for (PlatformEvent& event : m_posted.TakeAll()) {
        events.push_back(std::move(event));
    }
}

} // namespace Oak

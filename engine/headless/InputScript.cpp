/*
 * Keeps planned events in a multimap keyed by frame and copies out those of the frame asked for;
 * events of the same frame come in the order they were added.
 */
#include "engine/headless/InputScript.h"

namespace Oak {

InputScript& InputScript::At(std::int64_t frame, PlatformEvent event)
{
    m_events.emplace(frame, std::move(event));
    return *this;
}

// Hold(5, key, 3) presses in frame 5 and releases in frame 8.
InputScript& InputScript::Hold(std::int64_t frame, int key, std::int64_t frames)
{
    KeyDown(frame, key);
    return KeyUp(frame + frames, key);
}

void InputScript::EventsFor(std::int64_t frame, std::vector<PlatformEvent>& events) const
{
    auto [first, last] = m_events.equal_range(frame);
    for (auto entry = first; entry != last; ++entry) {
        events.push_back(entry->second);
    }
}

} // namespace Oak

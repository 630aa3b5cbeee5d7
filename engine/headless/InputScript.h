#pragma once

#include "engine/PlatformEvent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Oak {

// Platform events planned for given frames (counted from 1), for tests that play input.
class InputScript {
public:
    InputScript& At(std::int64_t frame, PlatformEvent event);
    InputScript& KeyDown(std::int64_t frame, int key) { return At(frame, PlatformEvent::KeyDown(key)); }
    InputScript& KeyUp(std::int64_t frame, int key) { return At(frame, PlatformEvent::KeyUp(key)); }
    // Down in `frame`, up again `frames` frames later.
    InputScript& Hold(std::int64_t frame, int key, std::int64_t frames);
    InputScript& Axis(std::int64_t frame, std::string name, float value) { return At(frame, PlatformEvent::Axis(std::move(name), value)); }
    InputScript& Focus(std::int64_t frame, bool gained) { return At(frame, PlatformEvent::Focus(gained)); }

    void EventsFor(std::int64_t frame, std::vector<PlatformEvent>& events) const;
    void Clear() { m_events.clear(); }

private:
    std::multimap<std::int64_t, PlatformEvent> m_events;
};

} // namespace Oak

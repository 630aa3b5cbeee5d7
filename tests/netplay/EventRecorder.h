#pragma once

#include "shell/EventManager.h"

#include <cstdint>
#include <vector>

namespace KestrelTest {

// Listens to one event of the bus while it lives and keeps the values delivered.
class EventRecorder {
public:
    EventRecorder(EventManager& bus, EventIndex event) : m_bus(bus), m_event(event)
    {
        m_bus.StartListening(m_event, IntParamEvent(this, &EventRecorder::Record));
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;
    ~EventRecorder()
    {
        if (EventManager::Instance() == &m_bus) {
            m_bus.StopListening(m_event, IntParamEvent(this, &EventRecorder::Record));
        }
    }

    const std::vector<std::int32_t>& Values() const { return m_values; }

private:
    void Record(std::int32_t value) { m_values.push_back(value); }

    EventManager& m_bus;
    EventIndex m_event;
    std::vector<std::int32_t> m_values;
};

} // namespace KestrelTest

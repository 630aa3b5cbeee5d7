#pragma once

#include "shell/EventIndex.h"
#include "shell/IntParamEvent.h"
#include "shell/MonoSingleton.h"
#include "shell/OakEventArgs.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The event bus: components that do not know each other raise events with one integer
// value and listen for them. Raising only queues; the bus delivers once per frame, in the
// order raised, so no listener ever runs inside the call that raised its event.
class EventManager : public MonoSingleton<EventManager> {
public:
    static constexpr std::size_t INITIAL_QUEUE_CAPACITY = 128;

    EventManager() { m_eventQueue.reserve(INITIAL_QUEUE_CAPACITY); }

    // The same listener registered twice runs twice.
    void StartListening(EventIndex eventIndex, IntParamEvent listener);
    // Removes the most recently added listener equal to this one.
    void StopListening(EventIndex eventIndex, const IntParamEvent& listener);
    void TriggerEvent(EventIndex eventIndex, std::int32_t value);

    std::size_t QueuedEventCount() const { return m_eventQueue.size(); }

protected:
    // Delivers the events queued before it began; those raised meanwhile wait a frame.
    void Update() override;

private:
    std::unordered_map<EventIndex, std::vector<IntParamEvent>> eventDictionary;
    std::vector<OakEventArgs> m_eventQueue;
};

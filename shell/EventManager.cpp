/*
 * Keeps the listeners of each event and a queue of raised events, which Update hands out in order.
 * An event without listeners is dropped when its turn comes.
 */
#include "shell/EventManager.h"

#include <algorithm>

void EventManager::StartListening(EventIndex eventIndex, IntParamEvent listener)
{
    eventDictionary[eventIndex].push_back(listener);
}

void EventManager::StopListening(EventIndex eventIndex, const IntParamEvent& listener)
{
    auto entry = eventDictionary.find(eventIndex);
    if (entry == eventDictionary.end()) {
        return;
    }
    std::vector<IntParamEvent>& listeners = entry->second;
    auto last = std::find(listeners.rbegin(), listeners.rend(), listener);
    if (last != listeners.rend()) {
        // next(last).base() is the forward iterator to the element found: for A, B, A it is index
        // 2, which leaves A, B.
        listeners.erase(std::next(last).base());
    }
}

void EventManager::TriggerEvent(EventIndex eventIndex, std::int32_t value)
{
    m_eventQueue.push_back({eventIndex, value});
}

void EventManager::Update()
{
    const std::size_t count = m_eventQueue.size();
    if (count == 0) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Copied, since a listener may raise an event and make the vector reallocate.
        const OakEventArgs event = m_eventQueue[i];
        auto entry = eventDictionary.find(event.m_eventIndex);
        if (entry == eventDictionary.end() || entry->second.empty()) {
            continue;
        }
        // The list as it stands now: listeners added or removed by these calls count from the next event.
        const std::vector<IntParamEvent> listeners = entry->second;
        for (const IntParamEvent& listener : listeners) {
            listener(event.m_value);
        }
    }
    // With 3 events counted and 1 raised meanwhile, the first 3 go and 1 stays.
    m_eventQueue.erase(m_eventQueue.begin(), m_eventQueue.begin() + static_cast<std::ptrdiff_t>(count));
}

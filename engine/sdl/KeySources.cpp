/*
 * Merges presses from many controls into one down and one up event per key code. Press adds a
 * holder to the code's set, and both release methods go through ReleaseWhere with a different
 * test. No empty set outlives a call, so a code in the map is a code held down.
 */
#include "engine/sdl/KeySources.h"

#include <algorithm>

namespace Oak {

void KeySources::Press(int keyCode, Source source, std::vector<PlatformEvent>& events)
{
    std::set<Source>& holders = m_holders[keyCode];
    if (holders.empty()) {
        events.push_back(PlatformEvent::KeyDown(keyCode));
    }
    // A repeated press by the same source changes nothing, as the set keeps it once.
    holders.insert(source);
}

void KeySources::Release(Source source, std::vector<PlatformEvent>& events)
{
    ReleaseWhere([source](const Source& holder) { return holder == source; }, events);
}

void KeySources::ReleaseDevice(int device, std::vector<PlatformEvent>& events)
{
    ReleaseWhere([device](const Source& holder) { return holder.device == device; }, events);
}

bool KeySources::IsHeldByDevice(int keyCode, int device) const
{
    auto found = m_holders.find(keyCode);
    return found != m_holders.end() &&
           std::any_of(found->second.begin(), found->second.end(), [device](const Source& holder) { return holder.device == device; });
}

template <class Match>
void KeySources::ReleaseWhere(Match match, std::vector<PlatformEvent>& events)
{
    for (auto entry = m_holders.begin(); entry != m_holders.end();) {
        // One source may hold several codes, so every entry is searched; only a code that loses
        // its last holder goes up.
        if (std::erase_if(entry->second, match) > 0 && entry->second.empty()) {
            events.push_back(PlatformEvent::KeyUp(entry->first));
        }
        entry = entry->second.empty() ? m_holders.erase(entry) : std::next(entry);
    }
}

} // namespace Oak

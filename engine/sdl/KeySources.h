#pragma once

#include "engine/PlatformEvent.h"

#include <compare>
#include <map>
#include <set>
#include <vector>

namespace Oak {

// Which controls hold each key code down. Several controls can share a code (a key and
// the gamepad button it stands in for, the same button on two gamepads), and the code
// goes up only when the last of them lets go.
class KeySources {
public:
    // One control of one device.
    struct Source {
        int device = 0;
        int control = 0;
        auto operator<=>(const Source&) const = default;
    };

    // Appends KeyDown when `source` is the first to hold `keyCode`.
    void Press(int keyCode, Source source, std::vector<PlatformEvent>& events);
    // Lets go of every code `source` holds.
    void Release(Source source, std::vector<PlatformEvent>& events);
    // Lets go of every code the device holds, as when it is unplugged.
    void ReleaseDevice(int device, std::vector<PlatformEvent>& events);
    bool IsHeldByDevice(int keyCode, int device) const;

private:
    template <class Match>
    void ReleaseWhere(Match match, std::vector<PlatformEvent>& events);

    std::map<int, std::set<Source>> m_holders;
};

} // namespace Oak

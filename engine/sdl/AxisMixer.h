#pragma once

#include "engine/PlatformEvent.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Oak {

// Named axes fed by several devices at once (the arrow keys and every gamepad): each axis
// reads the value of the device that pushes it furthest from the centre, and an Axis
// event goes out whenever that reading changes.
class AxisMixer {
public:
    void Set(std::string_view axis, int device, float value, std::vector<PlatformEvent>& events);
    // Forgets what the device pushed, as when it is unplugged.
    void RemoveDevice(int device, std::vector<PlatformEvent>& events);

private:
    using DeviceValues = std::map<int, float>;

    static float Reading(const DeviceValues& values);
    void Change(const std::string& axis, DeviceValues& values, int device, float value, std::vector<PlatformEvent>& events);

    std::map<std::string, DeviceValues, std::less<>> m_axes;
};

} // namespace Oak

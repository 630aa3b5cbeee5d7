/*
 * Remembers what each device pushes on each named axis and reports an axis only when its combined
 * reading moves. Setting a value and removing a device both go through Change, which compares the
 * reading before and after.
 */
#include "engine/sdl/AxisMixer.h"

#include <cmath>

namespace Oak {

void AxisMixer::Set(std::string_view axis, int device, float value, std::vector<PlatformEvent>& events)
{
    auto entry = m_axes.find(axis);
    if (entry == m_axes.end()) {
        entry = m_axes.emplace(std::string(axis), DeviceValues{}).first;
    }
    Change(entry->first, entry->second, device, value, events);
}

void AxisMixer::RemoveDevice(int device, std::vector<PlatformEvent>& events)
{
    for (auto& [axis, values] : m_axes) {
        Change(axis, values, device, 0.0f, events);
    }
}

float AxisMixer::Reading(const DeviceValues& values)
{
    float reading = 0.0f;
    for (const auto& [device, value] : values) {
        // The sign is kept: 0.4 and -0.9 read as -0.9. On equal strength the lower device number
        // wins, since the map is walked in order and only a stronger value replaces.
        if (std::fabs(value) > std::fabs(reading)) {
            reading = value;
        }
    }
    return reading;
}

void AxisMixer::Change(const std::string& axis, DeviceValues& values, int device, float value, std::vector<PlatformEvent>& events)
{
    float before = Reading(values);
    // A centred device is dropped, so the next strongest takes over: when -0.9 is released, the
    // axis reads 0.4 again.
    if (value == 0.0f) {
        values.erase(device);
    } else {
        values[device] = value;
    }
    if (float after = Reading(values); after != before) {
        events.push_back(PlatformEvent::Axis(axis, after));
    }
}

} // namespace Oak

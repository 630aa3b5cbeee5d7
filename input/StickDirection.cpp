/*
 * Reduces a stick offset to -1, 0 or 1 on each axis and maps the result to direction bits. Past
 * the dead zone, ByAngle ignores how long the offset is, while ByAxes compares each coordinate.
 */
#include "input/StickDirection.h"

#include "input/ELibRetroChannel.h"

#include <cmath>

namespace {

float Step(float value, float threshold)
{
    return value < -threshold ? -1.0f : value > threshold ? 1.0f : 0.0f;
}

} // namespace

Oak::Vector2 StickDirection::ByAxes(Oak::Vector2 offset, float deadZone)
{
    return {Step(offset.x, deadZone), Step(offset.y, deadZone)};
}

Oak::Vector2 StickDirection::ByAngle(Oak::Vector2 offset, float squaredDeadZone)
{
    if (offset.x * offset.x + offset.y * offset.y <= squaredDeadZone) {
        return {};
    }
    // The angle from straight up, turning right: its sine is how far right, its cosine how far up.
    float angle = std::atan2(offset.x, offset.y);
    // The sine of 30 degrees is 0.5. An offset 20 degrees right of up has sine 0.34 and cosine
    // 0.94 and gives (0, 1); at 45 degrees both are 0.71, giving (1, 1).
    return {Step(std::sin(angle), 0.5f), Step(std::cos(angle), 0.5f)};
}

std::uint16_t StickDirection::Bits(Oak::Vector2 direction)
{
    std::uint16_t bits = 0;
    if (direction.x < 0.0f) {
        bits |= ::Bits(ELibRetroChannel::Left);
    } else if (direction.x > 0.0f) {
        bits |= ::Bits(ELibRetroChannel::Right);
    }
    if (direction.y < 0.0f) {
        bits |= ::Bits(ELibRetroChannel::Down);
    } else if (direction.y > 0.0f) {
        bits |= ::Bits(ELibRetroChannel::Up);
    }
    return bits;
}

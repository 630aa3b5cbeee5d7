/*
 * Derives the aspect ratio and the rotation in degrees from the stored geometry.
 */
#include "libretro/Screen.h"

namespace Libretro {

float Screen::AspectRatio() const
{
    if (aspect > 0.0f) {
        return aspect;
    }
    if (Height <= 0) {
        return 0.0f;
    }
    return static_cast<float>(Width) / static_cast<float>(Height);
}

std::int32_t Screen::Rotation() const
{
    // An index outside 1 to 3 counts as unturned.
    return rotation >= 1 && rotation <= 3 ? rotation * 90 : 0;
}

} // namespace Libretro

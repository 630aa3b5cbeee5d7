#pragma once

// The core's current video geometry and pixel format.
#include "libretro/Enumerations.h"

#include <cstdint>

namespace Libretro {

struct Screen {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t MaxWidth = 0;
    std::int32_t MaxHeight = 0;
    // Bytes per row of the latest frame.
    std::int32_t DataPitch = 0;
    Libretro::PixelFormat PixelFormat = Libretro::PixelFormat::RGB555;
    // Hardware rendering is never offered to the core.
    bool HardwareAccelerated = false;
    bool CropOverscan = false;
    // libretro's rotation index: 1, 2, 3 mean 90, 180, 270 degrees counter-clockwise.
    std::int32_t rotation = 0;
    // 0 or less: the pixel size gives the ratio.
    float aspect = 0.0f;

    // `aspect` when set, else Width / Height (0 while there is no height).
    float AspectRatio() const;
    void SetAspectRatio(float ratio) { aspect = ratio; }
    // In degrees: 0, 90, 180 or 270.
    std::int32_t Rotation() const;
};

} // namespace Libretro

/*
 * Names the plain numbers that pass between the host and a core, so a value here must not be
 * renumbered or reordered.
 */
#pragma once

// The libretro enumerations the host uses, numbered as libretro numbers them.
#include <cstdint>

namespace Libretro {

// XRGB8888 takes four bytes per pixel, the other two take two.
enum class PixelFormat : std::int32_t { RGB555 = 0, XRGB8888 = 1, RGB565 = 2 };

enum class DeviceType : std::uint32_t { None = 0, Joypad = 1, Mouse = 2, Keyboard = 3, Lightgun = 4, AnalogJoypad = 5, Pointer = 6 };

enum class JoypadButton : std::uint32_t {
    B = 0, Y = 1, Select = 2, Start = 3, Up = 4, Down = 5, Left = 6, Right = 7,
    A = 8, X = 9, L = 10, R = 11, L2 = 12, R2 = 13, L3 = 14, R3 = 15,
};

enum class ThumbStick : std::uint32_t { Left = 0, Right = 1 };

enum class ThumbStickDirection : std::uint32_t { X = 0, Y = 1 };

enum class VideoRegion : std::uint32_t { NTSC = 0, PAL = 1 };

} // namespace Libretro

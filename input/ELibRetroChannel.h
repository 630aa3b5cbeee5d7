#pragma once

#include <cstdint>

// The bits of the input word, one per libretro joypad button: bit n is the button with id n.
enum class ELibRetroChannel : std::uint16_t {
    B = 1,
    Y = 2,
    Select = 4,
    Start = 8,
    Up = 16,
    Down = 32,
    Left = 64,
    Right = 128,
    A = 256,
    X = 512,
    L1 = 1024,
    R1 = 2048,
    L2 = 4096,
    R2 = 8192,
    L3 = 16384,
    R3 = 0x8000,
};

constexpr std::uint16_t Bits(ELibRetroChannel channel)
{
    return static_cast<std::uint16_t>(channel);
}

constexpr ELibRetroChannel operator|(ELibRetroChannel a, ELibRetroChannel b)
{
    return static_cast<ELibRetroChannel>(Bits(a) | Bits(b));
}

#pragma once

#include <cstdint>

// The screens the flow manager switches between; each but Inactive is a scene of its own.
enum class FlowState : std::int32_t {
    Inactive = 0,
    RomSelector = 1,
    Connection = 2,
    Menu = 3,
    Game = 4,
};

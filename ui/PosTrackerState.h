#pragma once

#include <cstdint>

// Where the slot strip is in showing itself.
enum class PosTrackerState : std::int32_t {
    Hidden = 0,
    FadeIn = 1,
    Shown = 2,
    FadeOut = 3,
};

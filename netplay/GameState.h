#pragma once

#include <cstdint>

// The frame loop's states, in order: no step runs before FRAME_CATCHUP, and local input
// is sampled only in STARTED.
enum class GameState : std::int32_t {
    INACTIVE = 0,
    REMOTE_DATA_SYNC = 1,
    FRAME_CATCHUP = 2,
    STARTED = 3,
};

#pragma once

#include <cstdint>

// The states of the server connection screen.
enum class EConnectionState : std::int32_t {
    Idle = 0,
    Connecting = 1,
    SuccessConnected = 2,
    Leaving = 3,
    FailedNoServer = 4,
    FailedInvalidAPI = 5,
    FailedBenchmark = 6,
};

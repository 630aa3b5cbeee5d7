#pragma once

#include "engine/Routine.h"

#include <cstdint>

namespace Oak {

class RoutineScheduler;

// One started routine as the scheduler keeps it: the outermost coroutine, which owns any
// it is running inside itself, and the innermost one, which is the one to resume.
struct RoutineTask {
    RoutineScheduler* scheduler = nullptr;
    std::uint64_t id = 0;
    const void* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> current;
    Routine::Wait wait;
    // The frame in which the wait began, and the end-of-frame pass current then.
    std::int64_t waitFrame = 0;
    std::uint64_t waitEndOfFramePass = 0;
    bool running = false;
    bool stopRequested = false;
};

} // namespace Oak

#pragma once

#include <functional>

namespace Oak {

// What a routine can wait for with co_await, besides another routine (which it then runs
// to its end) and an AsyncOperation.

// Resume in the next frame, after the components' Update.
struct NextFrame {};

// Resume at the end of this frame, after rendering (or of the next one, when already there).
struct WaitForEndOfFrame {};

// Resume in the first frame in which this many seconds of game time have passed.
struct WaitForSeconds {
    double seconds;
};

// Resume in the first frame in which this many seconds of real time have passed.
struct WaitForSecondsRealtime {
    double seconds;
};

// Resume in the first frame, from the next one on, in which the condition holds; at once
// when it holds already.
struct WaitUntil {
    std::function<bool()> condition;
};

} // namespace Oak

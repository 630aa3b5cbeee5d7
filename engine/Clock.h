#pragma once

#include <chrono>

namespace Oak {

// Where the engine reads the time. The real clock in the programs, a manual one in
// tests, so that frames have an exact length.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    // Time since an arbitrary fixed origin; never goes backwards.
    virtual Duration Now() const = 0;

    // Blocks until Now() reaches `when` (a manual clock just moves there).
    virtual void SleepUntil(Duration when) = 0;
};

} // namespace Oak

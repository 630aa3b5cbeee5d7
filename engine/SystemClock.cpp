/*
 * Reads and sleeps on the same steady clock, so times derived from Now() suit SleepUntil and
 * ignore wall-clock changes.
 */
#include "engine/SystemClock.h"

#include <thread>

namespace Oak {

Clock::Duration SystemClock::Now() const
{
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::SleepUntil(Duration when)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

} // namespace Oak

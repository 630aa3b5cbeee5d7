/*
 * Jumps the clock straight to the requested time instead of waiting, and never backwards.
 */
#include "engine/ManualClock.h"

namespace Oak {

void ManualClock::SleepUntil(Duration when)
{
    Duration::rep current = m_now.load();
    // A failed exchange reloads `current`, so a later time set by another thread ends the loop.
    while (current < when.count() && !m_now.compare_exchange_weak(current, when.count())) {
    }
}

} // namespace Oak

/*
 * Keeps the first round trip reported, with one reserved value marking a request that is still
 * running.
 */
#include "engine/PingResult.h"

#include <algorithm>

namespace Oak {

void PingResult::Finish(int roundTripMilliseconds)
{
    int pending = PENDING;
    // A result equal to PENDING would look unfinished, so it is raised by one.
    m_time.compare_exchange_strong(pending, std::max(roundTripMilliseconds, PENDING + 1));
}

int PingResult::Time() const
{
    int time = m_time.load();
    return time == PENDING ? FAILED : time;
}

} // namespace Oak

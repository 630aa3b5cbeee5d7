#pragma once

#include <atomic>
#include <limits>

namespace Oak {

// The outcome of one echo request: written once by the thread that waits for the answer,
// read by the main thread once per frame.
class PingResult {
public:
    // What Time() gives while the request runs, and the round trip of a failed one.
    static constexpr int FAILED = -1;

    // The round trip in whole milliseconds, negative for a failure. Only the first call
    // counts.
    void Finish(int roundTripMilliseconds);

    bool IsDone() const { return m_time.load() != PENDING; }
    int Time() const;

private:
    static constexpr int PENDING = std::numeric_limits<int>::min();

    std::atomic<int> m_time{PENDING};
};

} // namespace Oak

#pragma once

#include "engine/Clock.h"

#include <atomic>

namespace Oak {

// A clock that moves only when told to; tests drive frames of an exact length with it.
// It may be read from other threads (workers measure time too).
class ManualClock final : public Clock {
public:
    Duration Now() const override { return Duration(m_now.load()); }
    void SleepUntil(Duration when) override;

    void Advance(Duration by) { m_now += by.count(); }

private:
    std::atomic<Duration::rep> m_now{0};
};

} // namespace Oak

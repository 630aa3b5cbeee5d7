#pragma once

#include "engine/Clock.h"

namespace Oak {

// The machine's monotonic clock.
class SystemClock final : public Clock {
public:
    Duration Now() const override;
    void SleepUntil(Duration when) override;
};

} // namespace Oak

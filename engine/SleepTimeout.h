#pragma once

namespace Oak {

// Whether the screen may dim and sleep while the program runs.
enum class SleepTimeout { SystemSetting, NeverSleep };

} // namespace Oak

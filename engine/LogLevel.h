#pragma once

namespace Oak {

// The three levels of the platform log.
enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

} // namespace Oak

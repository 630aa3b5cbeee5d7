#pragma once

#include "engine/LogLevel.h"

#include <functional>
#include <string_view>

namespace Oak {

// The platform log: every line goes to standard error and to any sinks attached, from
// any thread. Tests attach a sink to see what was logged.
class Logger {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view text);

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Lines below this level are not written to standard error (sinks see every line).
    static void SetConsoleLevel(LogLevel level);
};

} // namespace Oak

#pragma once

#include "engine/LogLevel.h"

#include <mutex>
#include <string>
#include <vector>

namespace KestrelTest {

// Collects what is logged while it lives.
class LogCapture {
public:
    struct Line {
        Oak::LogLevel level;
        std::string text;
    };

    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture();

    std::vector<Line> Lines() const;
    // Lines at this level that contain `part`.
    int Count(Oak::LogLevel level, const std::string& part = "") const;

private:
    int m_sink;
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

} // namespace KestrelTest

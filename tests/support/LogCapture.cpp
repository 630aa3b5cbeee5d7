/*
 * Registers a logger sink for the object's lifetime and stores each line under a mutex that the
 * readers also take.
 */
#include "tests/support/LogCapture.h"

#include "engine/Logger.h"

namespace KestrelTest {

LogCapture::LogCapture()
{
    // The sink holds this object's address, so it must be removed before the object goes.
    m_sink = Oak::Logger::AddSink([this](Oak::LogLevel level, std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture()
{
    Oak::Logger::RemoveSink(m_sink);
}

std::vector<LogCapture::Line> LogCapture::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

int LogCapture::Count(Oak::LogLevel level, const std::string& part) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const Line& line : m_lines) {
        count += line.level == level && line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

} // namespace KestrelTest

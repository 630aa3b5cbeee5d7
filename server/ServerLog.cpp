/*
 * Writes log lines to one stream; Line adds the UTC time and leaves the writing to Plain, which
 * holds the lock so that lines from different threads do not mix.
 */
#include "server/ServerLog.h"

#include <chrono>
#include <ctime>

namespace KestrelServer {

namespace {

std::string UtcTime()
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // Fills a local struct, where std::gmtime would share one between threads.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

} // namespace

ServerLog::ServerLog(std::ostream& out) : m_out(out)
{
}

void ServerLog::Line(const std::string& text)
{
    Plain(UtcTime() + " " + text);
}

void ServerLog::Plain(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_out << text << std::endl;
}

} // namespace KestrelServer

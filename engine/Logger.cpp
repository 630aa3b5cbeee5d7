/*
 * Sends each log line to standard error, if its level is high enough, and then to the sinks in the
 * order they were added. One mutex covers both the writing and changes to the sink list, so lines
 * from different threads do not mix, and a sink is not called again once RemoveSink has returned.
 */
#include "engine/Logger.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace Oak {

namespace {

struct SinkEntry {
    int id;
    Logger::Sink sink;
};

std::mutex& LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<SinkEntry>& Sinks()
{
    static std::vector<SinkEntry> sinks;
    return sinks;
}

std::atomic<int> s_nextSinkId{1};
std::atomic<LogLevel> s_consoleLevel{LogLevel::Info};

} // namespace

const char* LogLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Logger::Write(LogLevel level, std::string_view text)
{
    std::lock_guard lock(LogMutex());
    if (level >= s_consoleLevel.load()) {
        // A string_view need not end in a zero byte, so its length is passed with it.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    }
    for (const SinkEntry& entry : Sinks()) {
        // Sinks run under the lock, which is not recursive, so a sink must not call Write, AddSink
        // or RemoveSink.
        entry.sink(level, text);
    }
}

int Logger::AddSink(Sink sink)
{
    std::lock_guard lock(LogMutex());
    int id = s_nextSinkId++;
    Sinks().push_back({id, std::move(sink)});
    return id;
}

void Logger::RemoveSink(int id)
{
    std::lock_guard lock(LogMutex());
    std::erase_if(Sinks(), [id](const SinkEntry& entry) { return entry.id == id; });
}

void Logger::SetConsoleLevel(LogLevel level)
{
    s_consoleLevel = level;
}

} // namespace Oak

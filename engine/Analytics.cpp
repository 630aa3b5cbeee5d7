/*
 * Builds two texts from each event, a plain one for the log and a JSON object for the file. The
 * named events are thin calls to Record, which does all the writing. No state is kept between
 * calls: the file is opened, appended to and closed each time.
 */
#include "engine/Analytics.h"

#include "engine/Application.h"
#include "engine/OakUtils.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

namespace Oak {

namespace {

// ISO 8601 in UTC, to the millisecond.
std::string UtcTimestamp()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // Writes over strftime's terminator: 19 characters and then .123Z make 24, well within the
    // buffer.
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(milliseconds));
    return text;
}

std::string LogText(std::string_view event, const Analytics::Parameters& parameters)
{
    std::string text = "Analytics: " + std::string(event);
    for (const auto& [name, value] : parameters) {
        text += " " + name + "=" + value;
    }
    return text;
}

std::string JsonLine(std::string_view event, const Analytics::Parameters& parameters)
{
    // The ordered type keeps time, event and parameters in that order.
    nlohmann::ordered_json line;
    line["time"] = UtcTimestamp();
    line["event"] = event;
    // An explicit object, so an event without parameters gets {} and not null.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [name, value] : parameters) {
        // A repeated name keeps its last value here, while the log text shows each one.
        values[name] = value;
    }
    line["parameters"] = std::move(values);
    // Text that is not UTF-8 (a ROM file's name) must not cost the event.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

void Analytics::Login()
{
    Record(LOGIN);
}

void Analytics::LevelStart(std::string_view rom)
{
    Record(LEVEL_START, {{ROM_PARAMETER, std::string(rom)}});
}

void Analytics::LevelEnd(std::string_view rom)
{
    Record(LEVEL_END, {{ROM_PARAMETER, std::string(rom)}});
}

void Analytics::Record(std::string_view event, const Parameters& parameters)
{
    OakUtils::Log(LogText(event, parameters));
    std::string line = JsonLine(event, parameters) + "\n";
    std::filesystem::path file = Application::PersistentDataPath() / FILE_NAME;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line;
    // Flushed before the test, or a failed write could still sit unnoticed in the buffer.
    out.flush();
    if (!out) {
        OakUtils::LogWarning("Cannot append the analytics event to " + file.string());
    }
}

} // namespace Oak

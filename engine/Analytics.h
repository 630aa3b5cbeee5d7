#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Oak {

// The analytics service: the program's few named events, each written to the log and
// appended as one JSON line to analytics.jsonl in the data folder. Nothing leaves the
// machine.
class Analytics {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";
    static constexpr const char* LOGIN = "login";
    static constexpr const char* LEVEL_START = "level_start";
    static constexpr const char* LEVEL_END = "level_end";
    static constexpr const char* ROM_PARAMETER = "rom";

    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // The server accepted the client.
    static void Login();
    static void LevelStart(std::string_view rom);
    static void LevelEnd(std::string_view rom);

    // A file that cannot be written costs the line, with a warning; the event is still logged.
    static void Record(std::string_view event, const Parameters& parameters = {});
};

} // namespace Oak

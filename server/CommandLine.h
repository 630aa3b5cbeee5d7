#pragma once

#include "server/ServerSettings.h"

#include <string>
#include <variant>
#include <vector>

namespace KestrelServer {

// The server's command line: its options, their checks and the help text.
class CommandLine {
public:
    struct Help {};
    struct Version {};
    // A bad command line, with the reason.
    struct Error {
        std::string reason;
    };
    using Result = std::variant<ServerSettings, Help, Version, Error>;

    // The arguments after the program's name. Options take their value as the next
    // argument or after "="; given twice, the last one holds.
    static Result Parse(const std::vector<std::string>& arguments);
    static std::string HelpText();
};

} // namespace KestrelServer

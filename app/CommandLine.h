#pragma once

#include "app/LaunchOptions.h"

#include <string>
#include <string_view>
#include <vector>

// Reads the client's command line. Options take their value as the next argument or
// after "=": "--frames 10" or "--frames=10".
class CommandLine {
public:
    static constexpr int USAGE_ERROR_STATUS = 2;

    struct Result {
        LaunchOptions options;
        // Empty when the command line was understood.
        std::string error;
    };

    static Result Parse(const std::vector<std::string_view>& arguments);
    static std::string HelpText();
};

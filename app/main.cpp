/*
 * Parses the arguments and ends early on a usage error, help or version, in that order; otherwise
 * it starts the client and turns an escaped exception into a message and status 1.
 */
#include "app/CommandLine.h"
#include "app/KestrelApp.h"
#include "engine/Application.h"
#include "libretro/CoreLocator.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Skips the program's name. The views point into argv, which outlasts them.
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLine::Result parsed = CommandLine::Parse(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kestrel: %s\nTry 'kestrel --help' for the options.\n", parsed.error.c_str());
        return CommandLine::USAGE_ERROR_STATUS;
    }
    if (parsed.options.showHelp) {
        std::fputs(CommandLine::HelpText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.showVersion) {
        std::printf("kestrel %s\n", std::string(Oak::Application::Version()).c_str());
        return 0;
    }
    // Must come before Run, which searches for a core while it starts.
    Libretro::CoreLocator::SetCommandLineCore(parsed.options.corePath);
    try {
        return KestrelApp::Run(parsed.options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrel: %s\n", error.what());
        return 1;
    }
}

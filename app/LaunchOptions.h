#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// What the command line asks the client to do.
struct LaunchOptions {
    bool headless = false;
    // Run frames one after the other as fast as they go, not 60 a second.
    bool fast = false;
    // The core library to play with, instead of the one the core locator would find.
    std::optional<std::filesystem::path> corePath;
    // Stop after this many frames; run until quit when absent.
    std::optional<std::int64_t> frames;
    std::optional<std::filesystem::path> dataDir;
    // The server list to offer instead of the user's or the bundled one.
    std::optional<std::filesystem::path> serversFile;
    // Random presses replace all input, for soak tests.
    bool randomInput = false;
    // Play the demo core's game even when an arcade core and ROM sets are there.
    bool demo = false;
    // Play this recording back and check it, instead of starting the program.
    std::optional<std::filesystem::path> replayFile;
    bool showHelp = false;
    bool showVersion = false;
};

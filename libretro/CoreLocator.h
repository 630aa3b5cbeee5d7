#pragma once

// Finds the core library to play with. A core named on the command line wins, then one
// named by the environment variable KESTREL_CORE; either must exist, since quietly
// playing another core than the one asked for would surprise the user (and break online
// play with peers). Without either, the library file is looked for in cores/ beside the
// program, cores/ in the data folder and the system's libretro folders, in that order.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace Libretro {

class CoreLocator {
public:
    static constexpr const char* ENVIRONMENT_VARIABLE = "KESTREL_CORE";
    static constexpr const char* CORES_FOLDER = "cores";

    struct Places {
        std::optional<std::filesystem::path> commandLine;
        std::optional<std::filesystem::path> environment;
        // Looked in for the library's file, in order.
        std::vector<std::filesystem::path> folders;
    };

    // The core given with --core; the program sets it once at its start.
    static void SetCommandLineCore(std::optional<std::filesystem::path> path);

    // The places of this run: the --core choice, KESTREL_CORE, and the folders.
    static Places DefaultPlaces(const std::filesystem::path& dataFolder);

    // The path of library `libraryName` (without ".so"); fails with an error that lists
    // every place searched when none has it.
    static std::filesystem::path Find(std::string_view libraryName, const Places& places);
    static std::filesystem::path Find(std::string_view libraryName, const std::filesystem::path& dataFolder);

    static std::vector<std::filesystem::path> SystemFolders();
    static std::filesystem::path ProgramFolder();
};

} // namespace Libretro

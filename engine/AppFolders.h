#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace Oak {

// Where the program keeps its files: the data folder (ROMs, saves, logs) under the XDG
// data home and the preference file under the XDG config home, or both in one folder
// given on the command line.
struct AppFolders {
    static constexpr const char* APPLICATION_FOLDER = "kestrel";
    static constexpr const char* PREFERENCES_FILE = "preferences.json";

    std::filesystem::path data;
    std::filesystem::path preferencesFile;

    // `environment` looks up a variable (null when unset), so tests can give their own.
    static AppFolders Resolve(const std::function<const char*(const char*)>& environment,
                              const std::optional<std::filesystem::path>& dataDirOverride);
    static AppFolders FromEnvironment(const std::optional<std::filesystem::path>& dataDirOverride);
};

} // namespace Oak

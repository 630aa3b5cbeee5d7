/*
 * Works out the two paths from an override or from the environment, with fallbacks down to the
 * temporary folder, and creates nothing on disk.
 */
#include "engine/AppFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace Oak {

namespace fs = std::filesystem;

namespace {

fs::path HomeFolder(const std::function<const char*(const char*)>& environment)
{
    if (const char* home = environment("HOME"); home && *home) {
        return home;
    }
    // Without a usable HOME, the user's account entry gives the folder.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return fs::temp_directory_path();
}

// The XDG rule: a variable that is unset, empty or not an absolute path is ignored.
fs::path XdgFolder(const std::function<const char*(const char*)>& environment, const char* variable, const char* fallbackUnderHome)
{
    // XDG_DATA_HOME=/srv/data leads to /srv/data/kestrel; a relative value such as data is passed
    // over for .local/share under the home folder.
    if (const char* value = environment(variable); value && *value && fs::path(value).is_absolute()) {
        return value;
    }
    return HomeFolder(environment) / fallbackUnderHome;
}

} // namespace

AppFolders AppFolders::Resolve(const std::function<const char*(const char*)>& environment, const std::optional<fs::path>& dataDirOverride)
{
    if (dataDirOverride) {
        // Made absolute now, so a later change of working directory does not move it. No kestrel
        // folder is added below an override.
        fs::path folder = fs::absolute(*dataDirOverride);
        return {folder, folder / PREFERENCES_FILE};
    }
    return {XdgFolder(environment, "XDG_DATA_HOME", ".local/share") / APPLICATION_FOLDER,
            XdgFolder(environment, "XDG_CONFIG_HOME", ".config") / APPLICATION_FOLDER / PREFERENCES_FILE};
}

AppFolders AppFolders::FromEnvironment(const std::optional<fs::path>& dataDirOverride)
{
    return Resolve([](const char* name) { return std::getenv(name); }, dataDirOverride);
}

} // namespace Oak

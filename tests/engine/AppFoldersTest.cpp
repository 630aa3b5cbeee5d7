/*
 * Checks where the program keeps its data and preferences, given a set of environment variables
 * and an optional data folder. The variables come from a map through a lookup function, so the
 * process's real environment plays no part. The last test hands resolved folders to Application
 * and checks that the data folder appears on disk when its path is asked for.
 */
#include "engine/AppFolders.h"
#include "engine/Application.h"
#include "engine/headless/TestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Oak;

namespace {

AppFolders Resolve(std::map<std::string, std::string> environment, std::optional<std::filesystem::path> dataDir = std::nullopt)
{
    return AppFolders::Resolve(
        [&environment](const char* name) {
            auto found = environment.find(name);
            // Null stands for an unset variable, as with getenv, which is distinct from one set to
            // an empty string. The pointer leads into the map, which outlives the call.
            return found == environment.end() ? nullptr : found->second.c_str();
        },
        dataDir);
}

} // namespace

TEST(AppFolders, FollowTheXdgFoldersAndFallBackUnderHome)
{
    struct Case {
        std::map<std::string, std::string> environment;
        std::string data;
        std::string preferences;
    };
    const Case cases[] = {
        {{{"HOME", "/home/ana"}}, "/home/ana/.local/share/kestrel", "/home/ana/.config/kestrel/preferences.json"},
        {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}, "/d/kestrel", "/c/kestrel/preferences.json"},
        // Empty or relative values are ignored, as the XDG rules say.
        {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "relative"}},
         "/home/ana/.local/share/kestrel",
         "/home/ana/.config/kestrel/preferences.json"},
    };
    for (const Case& c : cases) {
        AppFolders folders = Resolve(c.environment);
        EXPECT_EQ(folders.data, c.data);
        EXPECT_EQ(folders.preferencesFile, c.preferences);
    }
}

TEST(AppFolders, TheDataDirOptionMovesBoth)
{
    // The explicit folder wins over XDG_DATA_HOME and is used as given, without a "kestrel" folder
    // under it.
    AppFolders folders = Resolve({{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/d"}}, "/tmp/run");
    EXPECT_EQ(folders.data, "/tmp/run");
    EXPECT_EQ(folders.preferencesFile, "/tmp/run/preferences.json");
}

TEST(Application, TheDataFolderIsCreatedWhenFirstAskedFor)
{
    TestHost host;
    // The folder must be missing first, or the check that it exists would prove nothing.
    std::filesystem::remove_all(host.DataDir());
    Application::Configure(AppFolders::Resolve([](const char*) { return nullptr; }, host.DataDir()));
    EXPECT_EQ(Application::PersistentDataPath(), host.DataDir());
    EXPECT_TRUE(std::filesystem::is_directory(host.DataDir()));
    EXPECT_EQ(Application::Preferences().FilePath(), host.DataDir() / "preferences.json");
    EXPECT_FALSE(Application::Version().empty());
}

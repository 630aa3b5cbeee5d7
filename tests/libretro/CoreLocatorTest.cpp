/*
 * Checks where a core library is looked for and what the error says when it is not found. The
 * command line choice goes before the environment, and both go before the folders, which are tried
 * in order. The first three tests fill Places by hand; the last two let DefaultPlaces or a Core
 * gather them from the running process. The command line core and the environment variable belong
 * to the whole process, so the fixture clears both after each test.
 */
#include "libretro/Core.h"
#include "libretro/CoreError.h"
#include "libretro/CoreLocator.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using Libretro::CoreLocator;
using testing::HasSubstr;

namespace {

// Returns the error text, or "(found)" when the search succeeds, so that an unexpected hit shows
// as a plain text mismatch.
std::string FindError(const CoreLocator::Places& places)
{
    try {
        CoreLocator::Find("fbneo_libretro", places);
    } catch (const Libretro::CoreError& error) {
        return error.what();
    }
    return "(found)";
}

class CoreLocatorTest : public testing::Test {
protected:
    // Creates the folder and a file with the library's name in it. Its content is no library,
    // which is enough because Find returns the path without loading it.
    std::filesystem::path Place(const std::string& folder)
    {
        std::filesystem::create_directories(temp.Path() / folder);
        std::filesystem::path file = temp.Path() / folder / "fbneo_libretro.so";
        std::ofstream(file) << "core";
        return file;
    }

    ~CoreLocatorTest() override
    {
        CoreLocator::SetCommandLineCore(std::nullopt);
        ::unsetenv(CoreLocator::ENVIRONMENT_VARIABLE);
    }

    KestrelTest::TempFolder temp;
};

} // namespace

TEST_F(CoreLocatorTest, TheFirstFolderHoldingTheLibraryWins)
{
    CoreLocator::Places places;
    // Folder a is never created and must be passed over without an error; b and c both hold the
    // file, so only the order decides.
    places.folders = {temp.Path() / "a", temp.Path() / "b", temp.Path() / "c"};
    std::filesystem::path inB = Place("b");
    Place("c");
    EXPECT_EQ(CoreLocator::Find("fbneo_libretro", places), inB);
}

TEST_F(CoreLocatorTest, NoneFoundListsEveryPlaceSearchedInOrder)
{
    CoreLocator::Places places;
    // The first folder does not exist, the second holds the name as a directory, and the third is
    // absent too: all of them still appear in the message.
    places.folders = {temp.Path() / "program/cores", temp.Path() / "data/cores", "/usr/lib/libretro-none"};
    std::filesystem::create_directories(temp.Path() / "data/cores/fbneo_libretro.so"); // a folder, not a library
    EXPECT_EQ(FindError(places), "Could not find the core library fbneo_libretro.so; searched: " +
                                     (temp.Path() / "program/cores/fbneo_libretro.so").string() + ", " +
                                     (temp.Path() / "data/cores/fbneo_libretro.so").string() +
                                     ", /usr/lib/libretro-none/fbneo_libretro.so");
}

TEST_F(CoreLocatorTest, AnExplicitChoiceWinsAndMustExist)
{
    CoreLocator::Places places;
    places.folders = {temp.Path() / "folder"};
    // This folder holds a usable match throughout, so the errors below show that a bad explicit
    // choice does not fall back to the folders.
    Place("folder");
    std::filesystem::path chosen = Place("chosen");
    std::filesystem::path fromEnvironment = Place("environment");

    places.environment = fromEnvironment;
    EXPECT_EQ(CoreLocator::Find("fbneo_libretro", places), fromEnvironment);
    // The environment choice stays set, so this shows the command line going before it.
    places.commandLine = chosen;
    EXPECT_EQ(CoreLocator::Find("fbneo_libretro", places), chosen);

    places.commandLine = temp.Path() / "typo.so";
    EXPECT_EQ(FindError(places), "Could not find the core library given by --core; searched: " + (temp.Path() / "typo.so").string());
    // While a command line choice is set it decides alone, so it must go before the environment
    // can be tested.
    places.commandLine.reset();
    places.environment = temp.Path() / "gone.so";
    EXPECT_EQ(FindError(places), "Could not find the core library given by KESTREL_CORE; searched: " + (temp.Path() / "gone.so").string());
}

TEST_F(CoreLocatorTest, TheDefaultPlacesOfThisRun)
{
    // Neither path exists: DefaultPlaces only gathers the choices, and checking them is left to
    // Find.
    CoreLocator::SetCommandLineCore(std::filesystem::path("/picked/core.so"));
    ::setenv(CoreLocator::ENVIRONMENT_VARIABLE, "/from/environment.so", 1);
    CoreLocator::Places places = CoreLocator::DefaultPlaces(temp.Path());
    EXPECT_EQ(places.commandLine, std::filesystem::path("/picked/core.so"));
    EXPECT_EQ(places.environment, std::filesystem::path("/from/environment.so"));
    // The expected order is the program's own cores folder, the cores folder under the given path,
    // then the system folders.
    std::vector<std::filesystem::path> expected = {CoreLocator::ProgramFolder() / "cores", temp.Path() / "cores"};
    for (const auto& folder : CoreLocator::SystemFolders()) {
        expected.push_back(folder);
    }
    EXPECT_EQ(places.folders, expected);
    EXPECT_THAT(CoreLocator::SystemFolders(),
                testing::ElementsAre(std::filesystem::path("/usr/lib/x86_64-linux-gnu/libretro"), std::filesystem::path("/usr/lib/libretro"),
                                     std::filesystem::path("/usr/local/lib/libretro")));
    // The link /proc/self/exe leads to the running binary, and canonical resolves it.
    EXPECT_EQ(CoreLocator::ProgramFolder(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST_F(CoreLocatorTest, AHostWithoutALibraryPathUsesTheLocatorAndFailsInitializeWithItsMessage)
{
    CoreLocator::SetCommandLineCore(temp.Path() / "missing_libretro.so");
    Libretro::LibretroDirs dirs;
    dirs.m_coreAssets = temp.Path().string();
    // No library path is set, so the locator is used. The constructor does not throw even though
    // the file is missing; the error waits for Initialize.
    Libretro::Core core(dirs);
    try {
        core.Initialize();
        FAIL() << "no error";
    } catch (const Libretro::CoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("given by --core; searched: " + (temp.Path() / "missing_libretro.so").string()));
    }
    // The missing command line core would still win over the environment, so it is cleared first.
    CoreLocator::SetCommandLineCore(std::nullopt);
    ::setenv(CoreLocator::ENVIRONMENT_VARIABLE, PROBE_LIBRETRO, 1);
    Libretro::Core found(dirs);
    // The path is known without Initialize.
    EXPECT_EQ(found.LibraryPath(), std::filesystem::path(PROBE_LIBRETRO));
}

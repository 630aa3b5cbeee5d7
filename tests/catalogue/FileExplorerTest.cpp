/*
 * Checks the desktop file explorer against real folders made in temporary places: listing archives
 * and sub-folders, choosing root folders and creating the ROM folder. The plain tests pass a path
 * straight to an explorer. The RootFolders fixture replaces the environment, the mount table and
 * the media folders, so that the machine's own disks and user folders cannot affect the result.
 * Expected lists are compared in order, so sorting is tested along with content.
 */
#include "engine/desktop/FileExplorer.h"

#include "engine/Application.h"
#include "engine/headless/TestHost.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>

using testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// Makes an empty file, with its parent folders first, so that a name such as "sub/inner.zip"
// works. The unnamed stream closes at once.
void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream{file};
}

void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is written out
    // before a test reads the file.
    std::ofstream(file) << text;
}

// A home folder, a config folder, media folders and a mount table of the test's own.
class RootFolders : public testing::Test {
protected:
    RootFolders()
    {
        fs::create_directories(home);
        environment["HOME"] = home.string();
        // The config folder is only named here; a test that wants a user-dirs.dirs file in it
        // writes one.
        environment["XDG_CONFIG_HOME"] = (temp.Path() / "config").string();
    }

    Oak::FileExplorer Explorer() const
    {
        Oak::FileExplorer::Places places;
        // The lookup refers to the fixture's map and returns pointers into it, so the explorer
        // must not outlive the fixture. As with getenv, an unset variable gives null.
        places.environment = [this](const char* name) {
            auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        };
        places.mountTable = mountTable;
        places.mediaFolders = {temp.Path() / "media", temp.Path() / "run/media", temp.Path() / "mnt"};
        return Oak::FileExplorer(places);
    }

    // Creates the folder and returns its path in the form the results are compared in.
    std::string Folder(const fs::path& path) const
    {
        fs::create_directories(path);
        return path.string();
    }

    // Declared before home and mountTable because their initialisers use its path.
    KestrelTest::TempFolder temp;
    fs::path home = temp.Path() / "home";
    fs::path mountTable = temp.Path() / "mounts";
    std::map<std::string, std::string> environment;
};

} // namespace

TEST(FileExplorer, ListsTheZipAnd7zFilesDirectlyInAFolderByBareNameWhateverTheCase)
{
    KestrelTest::TempFolder temp;
    // The last four must be left out: another extension, a name with no extension, another archive
    // type and a file in a sub-folder.
    for (const char* name : {"sf2ce.zip", "mslug.7z", "TMNT.ZIP", "Pang.7Z", "notes.txt", "zip", "kof98.rar", "sub/inner.zip"}) {
        Touch(temp.Path() / name);
    }
    // A folder is no archive, even with a matching name.
    fs::create_directory(temp.Path() / "folder.zip");

    // The order ignores case. In plain byte order the capitals would come first, with "Pang.7Z"
    // ahead of "mslug.7z".
    EXPECT_THAT(Oak::FileExplorer().GetArchives(temp.Path().string()), ElementsAre("mslug.7z", "Pang.7Z", "sf2ce.zip", "TMNT.ZIP"));
}

TEST(FileExplorer, ListsTheFullPathsOfTheSubFoldersHiddenOnesIncluded)
{
    KestrelTest::TempFolder temp;
    for (const char* name : {"Beta", "alpha", ".hidden"}) {
        fs::create_directory(temp.Path() / name);
    }
    Touch(temp.Path() / "file.zip");
    const std::string folder = temp.Path().string();

    EXPECT_THAT(Oak::FileExplorer().GetFolders(folder), ElementsAre(folder + "/.hidden", folder + "/alpha", folder + "/Beta"));
    // A trailing slash on the argument must not lead to a double slash in the results.
    EXPECT_THAT(Oak::FileExplorer().GetFolders(folder + "/"), ElementsAre(folder + "/.hidden", folder + "/alpha", folder + "/Beta"));
}

TEST(FileExplorer, AFolderThatCannotBeListedIsAFailure)
{
    KestrelTest::TempFolder temp;
    Touch(temp.Path() / "file.zip");
    Oak::FileExplorer explorer;
    // A missing path and a path to a regular file must both throw, not give an empty list.
    for (const fs::path& path : {temp.Path() / "missing", temp.Path() / "file.zip"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(explorer.GetArchives(path.string()), fs::filesystem_error);
        EXPECT_THROW(explorer.GetFolders(path.string()), fs::filesystem_error);
    }
}

TEST_F(RootFolders, AreTheHomeThenTheMountedMediaThenTheUserFoldersThatExistEachOnce)
{
    const fs::path media = temp.Path();
    const std::string stick = Folder(media / "media/user/USB STICK");
    const std::string runMedia = Folder(media / "run/media/user/DISK");
    const std::string data = Folder(media / "mnt/data");
    const std::string games = Folder(home / "Games");
    const std::string elsewhere = Folder(temp.Path() / "elsewhere");
    // This folder exists but gets no line in the mount table, so it must not appear.
    Folder(media / "mnt/unmounted");
    // Blanks in mount points are written as \040.
    WriteText(mountTable, "proc /proc proc rw 0 0\n"
                          "/dev/sdb1 " + media.string() + "/media/user/USB\\040STICK vfat rw 0 0\n"
                          "/dev/sdc1 " + runMedia + " ext4 rw 0 0\n"
                          "/dev/sdd1 " + data + " ext4 rw 0 0\n"
                          "/dev/sde1 " + (media / "mnt").string() + " ext4 rw 0 0\n"
                          "/dev/sdf1 " + (media / "media/user/GONE").string() + " ext4 rw 0 0\n"
                          "/dev/sdg1 " + data + " ext4 rw 0 0\n");
    // Of these entries only Games and the download folder add a root. The desktop entry is the
    // home itself, Missing does not exist, and the last path is relative.
    WriteText(temp.Path() / "config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                     "XDG_DESKTOP_DIR=\"$HOME\"\n"
                                                     "XDG_MUSIC_DIR=\"$HOME/Games\"\n"
                                                     "XDG_VIDEOS_DIR=\"$HOME/Missing\"\n"
                                                     "XDG_DOWNLOAD_DIR=\"" + elsewhere + "\"\n"
                                                     "XDG_TEMPLATES_DIR=relative/path\n");

    // From the mount table, proc lies outside the media folders, mnt is a media folder itself,
    // GONE does not exist and the second line for data is a repeat. That leaves the stick, the
    // disk and data, between the home and the user folders.
    EXPECT_THAT(Explorer().GetRootFolders(), ElementsAre(home.string(), stick, runMedia, data, games, elsewhere));
}

TEST_F(RootFolders, WithoutAUserDirsFileAreTheUsualUserFoldersThatExist)
{
    // Documents is created second but expected first, so the order does not come from creation. No
    // mount table is written either, and that must simply yield no media.
    const std::string downloads = Folder(home / "Downloads");
    const std::string documents = Folder(home / "Documents");

    EXPECT_THAT(Explorer().GetRootFolders(), ElementsAre(home.string(), documents, downloads));
}

TEST(FileExplorer, TheSafeStorageLocationIsARomsFolderInTheDataFolderMadeWhenMissing)
{
    Oak::TestHost host;
    const fs::path expected = Oak::Application::PersistentDataPath() / "roms";
    // Makes sure that the call below creates the folder, rather than finding one already there.
    ASSERT_FALSE(fs::exists(expected));

    EXPECT_EQ(Oak::FileExplorer().GetSafeStorageLocation(), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
}

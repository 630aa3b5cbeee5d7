/*
 * Builds the listings for picking a folder, reading the file system afresh on each call.
 * GetArchives and GetFolders both go through ListNames, each with its own filter. GetRootFolders
 * collects candidates from the home folder, the mount table and the user folders, and AddOnce
 * drops those that are missing or repeated. Checks on single entries use error codes, so an entry
 * that cannot be examined is left out, while a folder that cannot be opened throws.
 */
#include "engine/desktop/FileExplorer.h"

#include "engine/Application.h"
#include "engine/OakUtils.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace Oak {

namespace fs = std::filesystem;

namespace {

// The folders xdg-user-dirs makes when the user has no user-dirs.dirs file.
constexpr const char* DEFAULT_USER_FOLDERS[] = {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates", "Videos"};

bool IsArchiveName(std::string_view name)
{
    // Only the last suffix counts, dot included: "Game.ZIP" passes as ".zip", "game.zip.bak" does
    // not, and a file named just ".zip" has no extension at all.
    std::string extension = fs::path(name).extension().string();
    // The parameter is unsigned because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".zip" || extension == ".7z";
}

bool IsArchive(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.is_regular_file(error) && IsArchiveName(entry.path().filename().string());
}

bool IsFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.is_directory(error);
}

bool IsExistingFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// The mount table writes blanks, tabs, newlines and backslashes in paths as \ooo.
bool IsOctalEscape(std::string_view field, std::size_t at)
{
    if (field[at] != '\\' || at + 4 > field.size()) {
        return false;
    }
    std::string_view digits = field.substr(at + 1, 3);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; });
}

std::string DecodeMountPath(std::string_view field)
{
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (IsOctalEscape(field, i)) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. The mask holds three-digit values
            // above 255 to one byte.
            path += static_cast<char>(((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')) & 0xFF);
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// A value of user-dirs.dirs: "$HOME/Music" or an absolute path, in double quotes.
std::optional<fs::path> UserFolderValue(const std::string& value, const fs::path& home)
{
    // The length test comes first: a lone quote is both front and back, and size() - 2 would wrap
    // around.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::nullopt;
    }
    std::string path = value.substr(1, value.size() - 2);
    // With the home folder /home/user, "$HOME/Music" becomes /home/user/Music, and "$HOME/"
    // becomes the home folder with a trailing slash, which AddOnce treats as a repeat.
    if (path.starts_with("$HOME")) {
        return home.string() + path.substr(5);
    }
    if (fs::path(path).is_absolute()) {
        return path;
    }
    return std::nullopt;
}

void AddOnce(std::vector<std::string>& paths, const fs::path& path)
{
    // Normalizing works on the text alone, so links are not resolved. The trailing slash goes so
    // that "/mnt/disk/" and "/mnt/disk" compare equal; the size test spares the root "/".
    std::string text = path.lexically_normal().string();
    if (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    // An empty path is no existing folder, so an unknown home folder drops out here.
    if (IsExistingFolder(text) && std::find(paths.begin(), paths.end(), text) == paths.end()) {
        paths.push_back(text);
    }
}

} // namespace

FileExplorer::FileExplorer() : FileExplorer(Places{}) {}

FileExplorer::FileExplorer(Places places) : m_places(std::move(places)) {}

std::vector<std::string> FileExplorer::GetArchives(const std::string& folder) const
{
    return ListNames(folder, IsArchive);
}

std::vector<std::string> FileExplorer::GetFolders(const std::string& path) const
{
    std::vector<std::string> paths;
    for (const std::string& name : ListNames(path, IsFolder)) {
        paths.push_back((fs::path(path) / name).string());
    }
    return paths;
}

std::vector<std::string> FileExplorer::GetRootFolders() const
{
    std::vector<std::string> roots;
    // Order matters: a folder found by several of these steps keeps the place of its first
    // appearance.
    AddOnce(roots, HomeFolder());
    for (const fs::path& media : MountedMedia()) {
        AddOnce(roots, media);
    }
    for (const fs::path& folder : UserFolders()) {
        AddOnce(roots, folder);
    }
    return roots;
}

std::string FileExplorer::GetSafeStorageLocation() const
{
    fs::path folder = Application::PersistentDataPath() / SAFE_STORAGE_FOLDER;
    std::error_code error;
    fs::create_directories(folder, error);
    // A folder that already exists is no error. On failure the path is still returned, so the
    // caller learns of it only when using the folder.
    if (error) {
        OakUtils::LogWarning("Cannot create the ROM folder " + folder.string() + ": " + error.message());
    }
    return folder.string();
}

std::vector<std::string> FileExplorer::ListNames(const std::string& folder, bool (*keep)(const fs::directory_entry&)) const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (keep(entry)) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no defined order, so the names are sorted here for every listing.
    std::sort(names.begin(), names.end(), m_collator);
    return names;
}

fs::path FileExplorer::HomeFolder() const
{
    // An empty HOME counts as unset and leads to the user's entry in the password database;
    // without either the result is an empty path.
    if (const char* home = m_places.environment("HOME"); home && *home) {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return {};
}

std::vector<fs::path> FileExplorer::MountedMedia() const
{
    std::vector<fs::path> mounts;
    std::ifstream table(m_places.mountTable);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        // The second field is the mount point. Splitting at blanks works because those inside a
        // path are still escaped, which is why decoding comes afterwards. A table that cannot be
        // opened yields no lines and so no media.
        if (fields >> device >> mountPoint) {
            std::string path = DecodeMountPath(mountPoint);
            if (IsMedia(path)) {
                mounts.emplace_back(path);
            }
        }
    }
    return mounts;
}

bool FileExplorer::IsMedia(const std::string& mountPoint) const
{
    return std::any_of(m_places.mediaFolders.begin(), m_places.mediaFolders.end(), [&](const fs::path& folder) {
        // The added slash keeps "/mnt2/disk" from matching "/mnt", and the size test demands
        // something after it, so "/mnt" itself is not a medium.
        std::string prefix = folder.string() + "/";
        return mountPoint.size() > prefix.size() && mountPoint.starts_with(prefix);
    });
}

std::vector<fs::path> FileExplorer::UserFolders() const
{
    fs::path home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    const char* configHome = m_places.environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an empty one, in favour of .config in the home
    // folder.
    fs::path config = configHome && *configHome && fs::path(configHome).is_absolute() ? fs::path(configHome) : home / ".config";
    std::ifstream file(config / "user-dirs.dirs");
    std::vector<fs::path> folders;
    // Without a readable file the default names are offered; the ones that do not exist are
    // dropped later by AddOnce.
    if (!file) {
        for (const char* name : DEFAULT_USER_FOLDERS) {
            folders.push_back(home / name);
        }
        return folders;
    }
    std::string line;
    while (std::getline(file, line)) {
        std::size_t equals = line.find('=');
        // Accepts lines such as XDG_MUSIC_DIR="$HOME/Music", with no blank before the name or
        // around the equals sign. Comment lines fail the prefix test, and a value that
        // UserFolderValue rejects skips just its own line.
        if (line.starts_with("XDG_") && equals != std::string::npos && line.substr(0, equals).ends_with("_DIR")) {
            if (std::optional<fs::path> folder = UserFolderValue(line.substr(equals + 1), home)) {
                folders.push_back(*folder);
            }
        }
    }
    return folders;
}

} // namespace Oak

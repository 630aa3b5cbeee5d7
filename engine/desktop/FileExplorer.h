#pragma once

#include "engine/desktop/TextCollator.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Oak {

// Lists what the user can pick a ROM folder from on a desktop: the places to start
// browsing, the sub-folders of a folder and the archives in it. Listings come in the
// collator's order. A folder that cannot be read throws std::filesystem::filesystem_error.
// The operations are virtual so that tests can stand in for the file system.
class FileExplorer {
public:
    // Looks up an environment variable; null when it is unset.
    using Environment = std::function<const char*(const char*)>;

    static constexpr const char* SAFE_STORAGE_FOLDER = "roms";

    // Where the roots are looked for.
    struct Places {
        Environment environment = [](const char* name) { return std::getenv(name); };
        // Lists the mounted file systems, as /proc/self/mounts does.
        std::filesystem::path mountTable = "/proc/self/mounts";
        // Media are the file systems mounted below these.
        std::vector<std::filesystem::path> mediaFolders = {"/media", "/run/media", "/mnt"};
    };

    FileExplorer();
    explicit FileExplorer(Places places);
    virtual ~FileExplorer() = default;

    // The names, with their extensions, of the regular files directly in `folder` whose
    // extension is zip or 7z in any case.
    virtual std::vector<std::string> GetArchives(const std::string& folder) const;

    // The full paths of the folders directly in `path`, hidden ones included.
    virtual std::vector<std::string> GetFolders(const std::string& path) const;

    // The home folder, then the media mounted under /media, /run/media and /mnt, then the
    // XDG user folders (Documents, Downloads, ...): each one that is an existing folder, once.
    virtual std::vector<std::string> GetRootFolders() const;

    // A "roms" folder in the data folder, created when missing.
    virtual std::string GetSafeStorageLocation() const;

private:
    // The names of the entries directly in `folder` that `keep` accepts, in the collator's order.
    std::vector<std::string> ListNames(const std::string& folder, bool (*keep)(const std::filesystem::directory_entry&)) const;
    std::filesystem::path HomeFolder() const;
    std::vector<std::filesystem::path> MountedMedia() const;
    std::vector<std::filesystem::path> UserFolders() const;

    bool IsMedia(const std::string& mountPoint) const;

    Places m_places;
    TextCollator m_collator;
};

} // namespace Oak

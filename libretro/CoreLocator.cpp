/*
 * Turns a library name into the path of an existing file. Find settles an explicit choice first,
 * returning its path or throwing without trying anything else, and only then walks the folders
 * until one holds the file. DefaultPlaces gathers these inputs afresh on each call, reading the
 * file-wide command-line choice, so SetCommandLineCore has to run before it to have an effect.
 */
#include "libretro/CoreLocator.h"

#include "libretro/CoreError.h"
#include "libretro/Native.h"

#include <cstdlib>
#include <string>

namespace Libretro {

namespace {

std::optional<std::filesystem::path> s_commandLineCore;

// The error_code form does not throw, so a missing or unreadable folder just counts as not having
// the file and the search goes on.
bool IsFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::filesystem::path FindExplicit(const std::filesystem::path& path, std::string_view origin)
{
    if (!IsFile(path)) {
        throw CoreError("Could not find the core library given by " + std::string(origin) + "; searched: " + path.string());
    }
    return path;
}

} // namespace

void CoreLocator::SetCommandLineCore(std::optional<std::filesystem::path> path)
{
    s_commandLineCore = std::move(path);
}

CoreLocator::Places CoreLocator::DefaultPlaces(const std::filesystem::path& dataFolder)
{
    Places places;
    places.commandLine = s_commandLineCore;
    // A variable set to an empty text counts as unset; taken as a path, it would make Find throw
    // instead of searching the folders.
    if (const char* fromEnvironment = std::getenv(ENVIRONMENT_VARIABLE); fromEnvironment && *fromEnvironment) {
        places.environment = std::filesystem::path(fromEnvironment);
    }
    // Joined to an empty path, CORES_FOLDER would become relative and be looked up in the working
    // directory.
    if (std::filesystem::path program = ProgramFolder(); !program.empty()) {
        places.folders.push_back(program / CORES_FOLDER);
    }
    if (!dataFolder.empty()) {
        places.folders.push_back(dataFolder / CORES_FOLDER);
    }
    for (const std::filesystem::path& folder : SystemFolders()) {
        places.folders.push_back(folder);
    }
    return places;
}

std::filesystem::path CoreLocator::Find(std::string_view libraryName, const Places& places)
{
    if (places.commandLine) {
        return FindExplicit(*places.commandLine, "--core");
    }
    if (places.environment) {
        return FindExplicit(*places.environment, ENVIRONMENT_VARIABLE);
    }
    std::string fileName = std::string(libraryName) + std::string(Native::LIBRARY_SUFFIX);
    std::string searched;
    for (const std::filesystem::path& folder : places.folders) {
        std::filesystem::path candidate = folder / fileName;
        if (IsFile(candidate)) {
            return candidate;
        }
        searched += (searched.empty() ? "" : ", ") + candidate.string();
    }
    throw CoreError("Could not find the core library " + fileName + "; searched: " +
                    (searched.empty() ? std::string("nowhere") : searched));
}

std::filesystem::path CoreLocator::Find(std::string_view libraryName, const std::filesystem::path& dataFolder)
{
    return Find(libraryName, DefaultPlaces(dataFolder));
}

std::vector<std::filesystem::path> CoreLocator::SystemFolders()
{
    std::vector<std::filesystem::path> folders;
    std::string multiarch = KESTREL_MULTIARCH;
    // An empty name would produce /usr/lib/libretro, the folder added next, and list it twice.
    if (!multiarch.empty()) {
        folders.push_back(std::filesystem::path("/usr/lib") / multiarch / "libretro");
    }
    folders.emplace_back("/usr/lib/libretro");
    folders.emplace_back("/usr/local/lib/libretro");
    return folders;
}

std::filesystem::path CoreLocator::ProgramFolder()
{
    std::error_code error;
    // On Linux this link leads to the running executable, whatever the working directory. If it
    // cannot be read, the empty result makes DefaultPlaces leave this folder out.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace Libretro

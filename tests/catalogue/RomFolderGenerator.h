#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace KestrelTest {

// Fills a folder so that it looks like a user's ROM folder: an empty placeholder archive
// for each chosen set, and files and folders that are no ROM sets.
class RomFolderGenerator {
public:
    // Creates the folder when missing.
    explicit RomFolderGenerator(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return m_folder; }

    // An empty file named `<romName>.<extension>`; returns its path.
    std::filesystem::path AddArchive(std::string_view romName, std::string_view extension = "zip");
    void AddArchives(const std::vector<std::string>& romNames, std::string_view extension = "zip");

    // `count` entries that a scan must pass over, in turn: text files, pictures, archives
    // with made-up names, archives in other formats, names without an extension, and
    // folders named like archives.
    void AddUnrelatedFiles(std::size_t count);

    // `count` of `names`, spread evenly over the list from its start.
    static std::vector<std::string> Spread(const std::vector<std::string>& names, std::size_t count);

private:
    void AddFile(const std::string& fileName);

    std::filesystem::path m_folder;
};

} // namespace KestrelTest

/*
 * Builds ROM folders on disk for the scanning tests. Archives and unrelated files both go through
 * AddFile, which makes them empty, so only names and extensions can tell them apart. Spread
 * touches no folder and merely picks names to pass to AddArchives.
 */
#include "tests/catalogue/RomFolderGenerator.h"

#include <fstream>
#include <stdexcept>

namespace KestrelTest {

namespace fs = std::filesystem;

RomFolderGenerator::RomFolderGenerator(fs::path folder) : m_folder(std::move(folder))
{
    fs::create_directories(m_folder);
}

fs::path RomFolderGenerator::AddArchive(std::string_view romName, std::string_view extension)
{
    std::string fileName = std::string(romName) + "." + std::string(extension);
    AddFile(fileName);
    return m_folder / fileName;
}

void RomFolderGenerator::AddArchives(const std::vector<std::string>& romNames, std::string_view extension)
{
    for (const std::string& romName : romNames) {
        AddArchive(romName, extension);
    }
}

void RomFolderGenerator::AddUnrelatedFiles(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::string number = std::to_string(i);
        // The kind follows from i % 6, so 12 entries give two of each. Numbers restart at 0 on
        // every call, so a second call meets the names of the first again.
        switch (i % 6) {
        case 0: AddFile("readme" + number + ".txt"); break;
        case 1: AddFile("snap" + number + ".png"); break;
        case 2: AddFile("notaset" + number + ".zip"); break;
        case 3: AddFile("notaset" + number + ".rar"); break;
        case 4: AddFile("noextension" + number); break;
        default: fs::create_directory(m_folder / ("folder" + number + ".zip")); break;
        }
    }
}

std::vector<std::string> RomFolderGenerator::Spread(const std::vector<std::string>& names, std::size_t count)
{
    // With more picks than names, the index below would repeat some of them.
    if (count > names.size()) {
        throw std::invalid_argument("cannot choose more names than there are");
    }
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < count; ++i) {
        // Multiplying before dividing keeps the spread even: 245 of 1771 names gives the indexes
        // 0, 7, 14, 21, 28, 36 and so on.
        chosen.push_back(names[i * names.size() / count]);
    }
    return chosen;
}

void RomFolderGenerator::AddFile(const std::string& fileName)
{
    // Opening for writing creates the file, or empties one that exists.
    std::ofstream file(m_folder / fileName);
    if (!file) {
        throw std::runtime_error("cannot create " + (m_folder / fileName).string());
    }
}

} // namespace KestrelTest

/*
 * Scans a folder for archives whose names are in the catalogue and keeps their paths in title
 * order. GetFoundRomCount takes the folder from memory or the setting and hands it to
 * RescanFolder, which loads the catalogue if needed, collects the matches in a sorted map and then
 * copies them into the found sets. The catalogue has to be filled before the matching, as an
 * archive is accepted only when its name has a record there.
 */
#include "catalogue/RomManager.h"

#include "catalogue/RomDefinitions.h"
#include "shell/LocalSettings.h"

#include <filesystem>
#include <stdexcept>

std::unique_ptr<RomManager> RomManager::_instance;

RomManager& RomManager::Instance()
{
    if (!_instance) {
        _instance = std::make_unique<RomManager>(std::make_shared<Oak::FileExplorer>());
    }
    return *_instance;
}

RomManager::RomManager(std::shared_ptr<const Oak::FileExplorer> fileExplorer)
    : m_catalogueSource(&RomDefinitions::PopulateRomList), m_fileExplorer(std::move(fileExplorer))
{
}

void RomManager::SetRomPath(const std::string& romPath)
{
    m_romPath = romPath;
    LocalSettings::Instance().SetStringProperty(LocalSettingType::SettingRomPath, romPath);
}

const std::string& RomManager::GetRomPath()
{
    if (m_romPath.empty()) {
        m_romPath = LocalSettings::Instance().TryGetStringProperty(LocalSettingType::SettingRomPath);
    }
    return m_romPath;
}

std::int32_t RomManager::RescanFolder(const std::string& folder)
{
    if (!IsExistingFolder(folder)) {
        return 0;
    }
    if (folder == m_lastScannedFolder) {
        return FoundCount();
    }
    LoadCatalogue();
    ReplaceFoundRoms(SortSupportedArchives(folder));
    // Set last, so that a scan that throws is tried again on the next call with the same folder.
    m_lastScannedFolder = folder;
    return FoundCount();
}

void RomManager::LoadCatalogue()
{
    if (m_romList.GetSupportedRomCount() <= 0) {
        m_catalogueSource(m_romList);
    }
}

std::int32_t RomManager::GetFoundRomCount()
{
    return RescanFolder(m_romPath.empty() ? GetRomPath() : m_romPath);
}

const std::string& RomManager::GetFullRomPath(std::string_view romName) const
{
    // The reference returned lasts until the next scan that replaces the found sets.
    const std::string* path = m_foundRoms.Find(romName);
    if (!path) {
        throw std::out_of_range("No ROM set " + std::string(romName) + " was found in " + m_lastScannedFolder);
    }
    return *path;
}

bool RomManager::IsExistingFolder(const std::string& folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

std::string_view RomManager::RomNameOf(std::string_view fullPath)
{
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole text is the file
    // name. /roms/gemrush.zip gives gemrush. The result points into fullPath and must not outlive
    // it.
    std::string_view fileName = fullPath.substr(fullPath.rfind('/') + 1);
    return fileName.substr(0, fileName.rfind('.'));
}

RomManager::SortedArchives RomManager::SortSupportedArchives(const std::string& folder) const
{
    // The romset name in the key keeps two sets with the same title apart.
    SortedArchives archives(m_collator);
    for (const std::string& fileName : m_fileExplorer->GetArchives(folder)) {
        std::string fullPath = folder + "/" + fileName;
        if (const RomDesc* rom = m_romList.GetRomDesc(RomNameOf(fullPath))) {
            // The first archive listed for a set wins.
            archives.try_emplace(rom->m_gameName + rom->m_romName, std::move(fullPath));
        }
    }
    return archives;
}

void RomManager::ReplaceFoundRoms(const SortedArchives& archives)
{
    m_foundRoms.Clear();
    for (const auto& [sortKey, fullPath] : archives) {
        m_foundRoms.TryAdd(std::string(RomNameOf(fullPath)), fullPath);
    }
}

#pragma once

#include "catalogue/OrderedMap.h"
#include "catalogue/RomList.h"
#include "engine/desktop/FileExplorer.h"
#include "engine/desktop/TextCollator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// Knows where the user's ROM sets are: keeps the chosen ROM folder (a setting), owns the
// catalogue, and scans a folder for archives named after supported sets. The sets found
// by the last scan map each romset name to its archive's full path, in title order.
class RomManager {
public:
    // Romset name to archive path, in the order of the titles.
    using FoundRoms = OrderedMap<std::string>;

    // The process's manager, made on first use with the desktop's file explorer.
    static RomManager& Instance();
    // Puts a manager of its own in place (a test's); null goes back to the default.
    static void SetInstance(std::unique_ptr<RomManager> manager) { _instance = std::move(manager); }

    // Fills an empty catalogue and finalizes it.
    using CatalogueSource = void (*)(RomList&);

    explicit RomManager(std::shared_ptr<const Oak::FileExplorer> fileExplorer);

    // The catalogue to fill on the first scan instead of the built-in table of arcade
    // sets (the demo's own games). Call it before the first scan.
    void SetCatalogueSource(CatalogueSource source) { m_catalogueSource = source; }

    // Stores the folder and writes it to the ROM path setting.
    void SetRomPath(const std::string& romPath);
    // The folder last set, or else the one in the setting (possibly empty).
    const std::string& GetRomPath();

    // Scans `folder` and returns how many supported sets it holds. A path that is empty
    // or no folder gives 0 and changes nothing; the folder scanned last is not scanned
    // again. Fills the catalogue on the first real scan. A folder that cannot be listed
    // throws std::filesystem::filesystem_error and leaves the found sets as they were.
    std::int32_t RescanFolder(const std::string& folder);
    // RescanFolder of the ROM folder.
    std::int32_t GetFoundRomCount();
    // 0 until the first scan or LoadCatalogue has filled the catalogue.
    std::int32_t GetSupportedRomCount() const { return m_romList.GetSupportedRomCount(); }
    // Fills the catalogue when it is empty, without a scan.
    void LoadCatalogue();

    const FoundRoms& GetFoundRoms() const { return m_foundRoms; }
    // The archive of a found set; throws std::out_of_range for a set that was not found.
    const std::string& GetFullRomPath(std::string_view romName) const;
    // The catalogue's record of any supported set, found or not; null for other names.
    const RomDesc* GetRomInfo(std::string_view romName) const { return m_romList.GetRomDesc(romName); }

private:
    // Sort key (title, then romset name) to archive path.
    using SortedArchives = std::map<std::string, std::string, Oak::TextCollator>;

    static bool IsExistingFolder(const std::string& folder);
    // The archive's file name without its last extension.
    static std::string_view RomNameOf(std::string_view fullPath);

    SortedArchives SortSupportedArchives(const std::string& folder) const;
    void ReplaceFoundRoms(const SortedArchives& archives);
    std::int32_t FoundCount() const { return static_cast<std::int32_t>(m_foundRoms.Count()); }

    static std::unique_ptr<RomManager> _instance;

    std::string m_romPath;
    std::string m_lastScannedFolder;
    CatalogueSource m_catalogueSource;
    RomList m_romList;
    FoundRoms m_foundRoms;
    std::shared_ptr<const Oak::FileExplorer> m_fileExplorer;
    Oak::TextCollator m_collator;
};

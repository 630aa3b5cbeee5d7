#pragma once

#include "catalogue/FilterCategories.h"
#include "catalogue/OrderedMap.h"
#include "catalogue/RomDesc.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The catalogue of supported ROM sets, keyed by romset name. It is filled once, with
// AddRom for every set and FinalizeRomList at the end, and only read after that.
class RomList {
public:
    // Adds a set unless its name is present already: the first record for a name wins.
    void AddRom(std::string_view romName, std::string_view publisher, std::string_view gameName, std::string_view genre,
                std::uint8_t maxPlayers, std::int16_t year, bool mature, bool classic);
    // Builds the name list; called once, after the last AddRom.
    void FinalizeRomList();

    // The category of a genre text: the first rule whose text occurs in it decides.
    // `gameName` plays no part.
    FilterCategories PickCategory(std::string_view genre, std::string_view gameName = {});
    // "Versus", "Beat 'em Up", ... for a single category; "Unknown" for any other value.
    static std::string_view FilterCategoryName(FilterCategories filter);

    // Names are matched exactly, case included.
    bool ContainsRom(std::string_view romName) const { return m_romList.Contains(romName); }
    // Null when the name is not in the catalogue.
    const RomDesc* GetRomDesc(std::string_view romName) const { return m_romList.Find(romName); }
    std::int32_t GetSupportedRomCount() const { return static_cast<std::int32_t>(m_romList.Count()); }
    // Every romset name in the order added; empty until FinalizeRomList.
    const std::vector<std::string>& RomNameList() const { return m_romNameList; }
    // Genres that matched no rule, each once, in first-seen order, without those
    // containing "Misc.": a list for finding gaps in the rules.
    const std::vector<std::string>& UnmatchedGenres() const { return m_genres; }

private:
    void NoteUnmatchedGenre(std::string_view genre);

    OrderedMap<RomDesc> m_romList;
    std::vector<std::string> m_genres;
    std::vector<std::string> m_romNameList;
};

/*
 * Builds the catalogue from raw table rows. AddRom stores each set under its name and has
 * PickCategory turn the free genre text into one filter category, by the first rule whose text
 * occurs in it. Genres that no rule knows are gathered in m_genres. Once the sets are added,
 * FinalizeRomList must run to fill the separate list of names.
 */
#include "catalogue/RomList.h"

#include <algorithm>

namespace {

struct CategoryRule {
    std::string_view text;
    // A second text that matches as well; empty when there is none.
    std::string_view alternative;
    FilterCategories category;
};

// In order: a genre that names two kinds takes the earlier rule ("Maze / Fighter" is a
// beat 'em up), so the shooters come last.
constexpr CategoryRule CATEGORY_RULES[] = {
    {"Sport", {}, FilterCategories::Sports},
    {"Fighter / Versus", {}, FilterCategories::VersusFighters},
    {"Fighter", {}, FilterCategories::BeatEmUp},
    {"Platform", "Climbing", FilterCategories::Platformers},
    {"Driv", {}, FilterCategories::Driving},
    {"Ball & Paddle", {}, FilterCategories::Breakout},
    {"Maze", {}, FilterCategories::Maze},
    {"Puzzle", "Pinball", FilterCategories::Puzzle},
    {"Gun", {}, FilterCategories::Gun},
    {"Mini-Games", "Compilation", FilterCategories::MiniGames},
    {"Rhythm", {}, FilterCategories::Rhythm},
    {"Shooter", {}, FilterCategories::ShootEmUp},
};

// Also the category of the sets whose genre is listed as unmatched.
constexpr FilterCategories UNMATCHED_CATEGORY = FilterCategories::MiniGames;
// Genres of odd games that need no new rule.
constexpr std::string_view MISCELLANEOUS = "Misc.";

struct CategoryName {
    FilterCategories category;
    std::string_view name;
};

constexpr CategoryName CATEGORY_NAMES[] = {
    {FilterCategories::VersusFighters, "Versus"}, {FilterCategories::BeatEmUp, "Beat 'em Up"},
    {FilterCategories::ShootEmUp, "Shoot 'em Up"}, {FilterCategories::Platformers, "Platform"},
    {FilterCategories::Sports, "Sports"},          {FilterCategories::Driving, "Driver"},
    {FilterCategories::Puzzle, "Puzzle"},          {FilterCategories::Breakout, "Breakout"},
    {FilterCategories::Maze, "Maze"},              {FilterCategories::Gun, "Gun"},
    {FilterCategories::MiniGames, "MiniGames"},    {FilterCategories::Rhythm, "Rhythm"},
};

// An empty part matches nothing here, although find would report it at position 0; otherwise each
// rule without an alternative would match every genre.
bool Contains(std::string_view text, std::string_view part)
{
    return !part.empty() && text.find(part) != std::string_view::npos;
}

} // namespace

// The first set under a name wins; a repeat is dropped before its genre is looked at. The button
// count and stick kind are not passed in and keep RomDesc's defaults.
void RomList::AddRom(std::string_view romName, std::string_view publisher, std::string_view gameName, std::string_view genre,
                     std::uint8_t maxPlayers, std::int16_t year, bool mature, bool classic)
{
    if (ContainsRom(romName)) {
        return;
    }
    RomDesc rom;
    rom.m_romName = romName;
    rom.m_publisher = publisher;
    rom.m_gameName = gameName;
    rom.m_year = year;
    rom.m_maxPlayers = maxPlayers;
    rom.m_mature = mature;
    rom.m_classic = classic;
    rom.m_filterCategory = PickCategory(genre, gameName);
    m_romList.TryAdd(std::string(romName), std::move(rom));
}

// Rebuilds the names from scratch in the order the sets were added, so it can run again; sets
// added afterwards are missing until it does.
void RomList::FinalizeRomList()
{
    m_romNameList.clear();
    m_romNameList.reserve(m_romList.Count());
    for (const auto& [romName, rom] : m_romList) {
        m_romNameList.push_back(romName);
    }
}

// Case matters, and the order of the rules decides: "Maze / Shooter" meets the Maze rule before
// the Shooter one and becomes Maze.
FilterCategories RomList::PickCategory(std::string_view genre, std::string_view /*gameName*/)
{
    for (const CategoryRule& rule : CATEGORY_RULES) {
        if (Contains(genre, rule.text) || Contains(genre, rule.alternative)) {
            return rule.category;
        }
    }
    NoteUnmatchedGenre(genre);
    return UNMATCHED_CATEGORY;
}

// Looks up a single category; a mask of several bits equals no entry and gives "Unknown".
std::string_view RomList::FilterCategoryName(FilterCategories filter)
{
    auto found = std::find_if(std::begin(CATEGORY_NAMES), std::end(CATEGORY_NAMES), [&](const CategoryName& entry) { return entry.category == filter; });
    return found == std::end(CATEGORY_NAMES) ? "Unknown" : found->name;
}

// Keeps each genre once, in the order first met, and leaves out those containing "Misc.".
void RomList::NoteUnmatchedGenre(std::string_view genre)
{
    if (!Contains(genre, MISCELLANEOUS) && std::find(m_genres.begin(), m_genres.end(), genre) == m_genres.end()) {
        m_genres.emplace_back(genre);
    }
}

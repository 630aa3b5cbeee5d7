/*
 * Turns one constant table of games into catalogue records and into zip archives on disk. The
 * romset name ties the two together: it keys the record and, with .zip added, names the file,
 * which is how a folder scan finds the game again. An archive is rebuilt in memory and compared
 * with the file on disk, so an unchanged file is not rewritten.
 */
#include "catalogue/DemoCatalogue.h"

#include "catalogue/RomList.h"
#include "catalogue/ZipWriter.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

constexpr DemoCatalogue::Game GAMES[] = {
    {"gemrush", "Gem Rush", "Maze / Collect", 1, true, "slow", "horizontal"},
    {"squareduel", "Square Duel", "Fighter / Versus", 2, false, "normal", "horizontal"},
    {"prismdrop", "Prism Drop", "Puzzle / Action", 2, true, "normal", "vertical"},
    {"starsweep", "Star Sweep", "Shooter / Field", 3, false, "fast", "vertical"},
    {"hazardderby", "Hazard Derby", "Driving / Arena", 4, false, "fast", "horizontal"},
};

// Gives one key=value line per option. For gemrush the text is kestrel_demo_hazard_speed=slow,
// then kestrel_demo_orientation=horizontal.
std::string SettingsText(const DemoCatalogue::Game& game)
{
    return "kestrel_demo_hazard_speed=" + std::string(game.hazardSpeed) + "\n"
           "kestrel_demo_orientation=" + std::string(game.orientation) + "\n";
}

// The game's own text, which also makes each archive's bytes, and so its seed, differ.
std::string ReadmeText(const DemoCatalogue::Game& game)
{
    return std::string(game.title) + " by " + DemoCatalogue::PUBLISHER + ", " + std::to_string(DemoCatalogue::YEAR) +
           ", for up to " + std::to_string(game.maxPlayers) + (game.maxPlayers == 1 ? " player" : " players") +
           ". Played by the Kestrel demo core.\n";
}

bool HasContent(const std::filesystem::path& file, const std::vector<std::uint8_t>& content)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields no bytes. That never equals an archive, which holds at
    // least its end record, so a missing file counts as different and gets written.
    std::vector<std::uint8_t> existing{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return existing == content;
}

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& content)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("Cannot write the demo game " + file.string());
    }
}

} // namespace

std::span<const DemoCatalogue::Game> DemoCatalogue::Games()
{
    return GAMES;
}

void DemoCatalogue::PopulateRomList(RomList& romList)
{
    for (const Game& game : GAMES) {
        romList.AddRom(game.romName, PUBLISHER, game.title, game.genre, game.maxPlayers, YEAR, false, game.classic);
    }
    romList.FinalizeRomList();
}

// The demo core hashes the whole archive for its seed, so a change to either text, or to the order
// of the members, gives a different game.
std::vector<std::uint8_t> DemoCatalogue::Archive(const Game& game)
{
    ZipWriter zip;
    zip.Add("README.txt", ReadmeText(game));
    zip.Add(SETTINGS_MEMBER, SettingsText(game));
    return zip.Finish();
}

std::filesystem::path DemoCatalogue::WriteArchives(const std::filesystem::path& dataFolder)
{
    std::filesystem::path folder = dataFolder / FOLDER;
    std::error_code error;
    // A folder that exists already sets no error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw std::runtime_error("Cannot make the demo games' folder " + folder.string() + ": " + error.message());
    }
    for (const Game& game : GAMES) {
        std::filesystem::path file = folder / (std::string(game.romName) + ".zip");
        std::vector<std::uint8_t> content = Archive(game);
        if (!HasContent(file, content)) {
            WriteFile(file, content);
        }
    }
    return folder;
}

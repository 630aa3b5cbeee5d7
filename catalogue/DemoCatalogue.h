#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

class RomList;

// The demo's own small catalogue: a handful of games of ours that the demo core plays,
// so that every screen can be walked without an arcade core or ROM sets. Each game is a
// real zip archive in the data folder's demo-roms folder; its members are the seed and
// the settings the demo core plays it with.
class DemoCatalogue {
public:
    static constexpr const char* FOLDER = "demo-roms";
    static constexpr const char* PUBLISHER = "Kestrel";
    static constexpr std::int16_t YEAR = 2026;
    // The archive member the demo core reads its settings from.
    static constexpr const char* SETTINGS_MEMBER = "kestrel-demo.cfg";

    struct Game {
        std::string_view romName;
        std::string_view title;
        std::string_view genre;
        std::uint8_t maxPlayers;
        bool classic;
        // Values of the demo core's options.
        std::string_view hazardSpeed;
        std::string_view orientation;
    };

    static std::span<const Game> Games();
    // Adds every demo game to `romList` and finalizes it, as the built-in table does.
    static void PopulateRomList(RomList& romList);
    // The archive of one game; always the same bytes, so that every client of a room
    // plays the same game.
    static std::vector<std::uint8_t> Archive(const Game& game);
    // Writes the archives that are missing or differ into the demo-roms folder of
    // `dataFolder` and returns that folder. Throws std::runtime_error when one cannot be
    // written.
    static std::filesystem::path WriteArchives(const std::filesystem::path& dataFolder);
};

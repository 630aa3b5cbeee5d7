#pragma once

#include "catalogue/FilterCategories.h"
#include "catalogue/JoystickConfig.h"

#include <cstdint>
#include <string>

// One supported ROM set as the catalogue describes it to the game lists.
struct RomDesc {
    // The archive's file name without its extension, and the catalogue's key.
    std::string m_romName;
    // May be empty.
    std::string m_publisher;
    std::string m_gameName;
    // 0 where the year is not known.
    std::int16_t m_year = 0;
    std::uint8_t m_maxPlayers = 0;
    std::uint8_t m_numButtons = 0;
    bool m_mature = false;
    bool m_classic = false;
    JoystickConfig m_stickConfig = JoystickConfig::unknown;
    FilterCategories m_filterCategory = FilterCategories::MiniGames;

    bool operator==(const RomDesc&) const = default;
};

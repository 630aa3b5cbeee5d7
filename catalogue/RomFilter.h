#pragma once

#include "catalogue/RomDesc.h"

#include <cstdint>

class LocalSettings;

// The user's three catalogue filters, and the rule a set must pass to be listed: its
// category is in the genre mask, it is for two or more players when only multiplayer
// games are wanted, and it is a classic when only classics are wanted.
class RomFilter {
public:
    RomFilter(std::int32_t genreMask, bool classicsOnly, bool multiplayerOnly);
    // The filters as set in the settings; a switch is on at a value above 0.
    static RomFilter FromSettings(const LocalSettings& settings);

    bool Passes(const RomDesc& rom) const;

private:
    static constexpr int MIN_MULTIPLAYER = 2;

    std::int32_t m_genreMask;
    bool m_classicsOnly;
    bool m_multiplayerOnly;
};

/*
 * Decides for one set at a time whether it is listed. FromSettings reads the settings once, so a
 * later change to them needs a new RomFilter.
 */
#include "catalogue/RomFilter.h"

#include "shell/LocalSettings.h"

RomFilter::RomFilter(std::int32_t genreMask, bool classicsOnly, bool multiplayerOnly)
    : m_genreMask(genreMask), m_classicsOnly(classicsOnly), m_multiplayerOnly(multiplayerOnly)
{
}

RomFilter RomFilter::FromSettings(const LocalSettings& settings)
{
    return RomFilter(settings.TryGetIntProperty(LocalSettingType::FilterGenre),
                     settings.TryGetIntProperty(LocalSettingType::FilterClassics) > 0,
                     settings.TryGetIntProperty(LocalSettingType::FilterMulti) > 0);
}

bool RomFilter::Passes(const RomDesc& rom) const
{
    // A mask of 6 admits beat 'em ups (2) and shoot 'em ups (4); 0 admits nothing.
    bool genreWanted = (m_genreMask & static_cast<std::int32_t>(rom.m_filterCategory)) != 0;
    bool playersWanted = !m_multiplayerOnly || rom.m_maxPlayers >= MIN_MULTIPLAYER;
    bool classicWanted = !m_classicsOnly || rom.m_classic;
    return genreWanted && playersWanted && classicWanted;
}

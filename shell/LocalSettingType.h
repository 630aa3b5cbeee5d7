#pragma once

#include <cstdint>

// The persistent settings; the number is what SETTING_UPDATED carries.
enum class LocalSettingType : std::int32_t {
    FilterGenre = 0,
    FilterClassics = 1,
    FilterMulti = 2,
    PlayerName = 3,
    SettingAspectRatio = 4,
    SettingMuteAudio = 5,
    SettingShader = 6,
    SettingDisplayDebug = 7,
    SettingSmoothTexture = 8,
    SettingFilterLobbies = 9,
    SettingServerSelection = 10,
    SettingRomPath = 11,
    // How many recordings of games the replay folder keeps; 0 records none.
    SettingReplaysKept = 12,
    // The network panel shows over the game (F3 switches it).
    SettingNetworkPanel = 13,
};

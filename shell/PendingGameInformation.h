#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game the menu hands to the game screen: which ROM, and online the room it was
// joined in, its player slots and when its step 0 began on this client's clock.
struct PendingGameInformation {
    std::int32_t m_roomID = 0;
    std::int32_t m_hostClientID = 0;
    std::string m_romName;
    std::string m_romPath;
    std::vector<std::int32_t> m_playerSlots;
    std::int32_t m_numSpectators = 0;
    std::uint8_t m_roomFlags = 0;
    // UTC, in 100-nanosecond ticks.
    std::int64_t m_serverStartTick = 0;
    bool m_online = false;
};

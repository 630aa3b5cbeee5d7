#pragma once

#include <cstdint>

// The main menu's two tabs.
enum class CurrentTab : std::int32_t {
    StartGame = 0,
    JoinOnline = 1,
};

#pragma once

#include <cstdint>

// What a game list entry stands for: a game to start, or a room to join.
enum class EntryContext : std::int32_t {
    StartNewGame = 0,
    OnlineRoom = 1,
};

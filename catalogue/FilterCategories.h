#pragma once

#include <cstdint>

// The genre categories of the catalogue, one bit each, so that the genre filter setting
// is a mask of them: its default of -1 admits every category.
enum class FilterCategories : std::int32_t {
    VersusFighters = 1,
    BeatEmUp = 2,
    ShootEmUp = 4,
    Platformers = 8,
    Sports = 16,
    Driving = 32,
    Puzzle = 64,
    Breakout = 128,
    Maze = 256,
    Gun = 512,
    MiniGames = 1024,
    Rhythm = 2048,
};

#pragma once

// Tiny game images for the real cores, built here so that the tests need no ROM files:
// each is a short program that reads the joypad every frame and changes the
// picture (and a tone) with the buttons held.
#include <cstdint>
#include <vector>

namespace KestrelTest {

class TestRoms {
public:
    // An iNES image (mapper 0, 16 KiB of program, 8 KiB of tiles): the backdrop colour
    // follows Select, Start and the four directions of the first two pads, and the tone
    // the first pad's buttons.
    static std::vector<std::uint8_t> Nes();
    // A 32 KiB Game Boy image with a valid header: the background palette follows all
    // eight buttons.
    static std::vector<std::uint8_t> GameBoy();
};

} // namespace KestrelTest

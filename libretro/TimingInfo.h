#pragma once

// Frame rate and audio rate of the loaded game.
namespace Libretro {

struct TimingInfo {
    double FPS = 0.0;
    // Audio frames per second.
    double SampleRate = 0.0;
};

} // namespace Libretro

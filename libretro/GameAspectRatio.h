#pragma once

#include <cstdint>

namespace Libretro {

// The values of the aspect-ratio setting: how the picture's rectangle is sized.
enum class GameAspectRatio : std::int32_t { Original = 0, FullScreen = 1, MatchPixels = 2, Forced169 = 3, Forced43 = 4 };

} // namespace Libretro

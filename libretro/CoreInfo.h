#pragma once

// The core's identity as it reports it, and what it announced about itself since.
#include <cstdint>
#include <string>
#include <vector>

namespace Libretro {

struct CoreInfo {
    std::string Name;
    std::string Version;
    std::vector<std::string> FileExtensions;
    bool RequiresFullGamePath = false;
    bool AllowFrontendExtraction = true;
    std::int32_t PerformanceLevel = 0;
    bool SupportsNoGame = false;
};

} // namespace Libretro

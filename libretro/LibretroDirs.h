#pragma once

// The folders and files handed to a core: its own library, assets, system and save
// folders, and the ROM being played.
#include <string>

namespace Libretro {

struct LibretroDirs {
    // The core library to bind; empty means the one the core locator finds.
    std::string m_libRetroPath;
    std::string m_coreAssets;
    std::string m_system;
    std::string m_save;
    std::string m_romPath;
};

} // namespace Libretro

#pragma once

// The core's published interface. The records, the API version (RETRO_API_VERSION) and
// the environment command numbers (RETRO_ENVIRONMENT_*) are libretro.h's own, under its
// names; this adds the name of the core library the host looks for.
#include <libretro-common/libretro.h>

#include <string_view>

namespace Libretro {

struct Native {
    // The library's base name; the file on Linux is this plus LIBRARY_SUFFIX.
    static constexpr std::string_view CORE_PATH = "fbneo_libretro";
    // Our own demo core, built into cores/ beside the program.
    static constexpr std::string_view DEMO_CORE_PATH = "kestrel_demo_libretro";
    static constexpr std::string_view LIBRARY_SUFFIX = ".so";
};

// The command numbers the host relies on; a libretro.h that renumbered them would break
// every core built against the old one.
static_assert(RETRO_API_VERSION == 1);
static_assert(RETRO_ENVIRONMENT_SET_ROTATION == 1 && RETRO_ENVIRONMENT_GET_OVERSCAN == 2 &&
              RETRO_ENVIRONMENT_GET_CAN_DUPE == 3 && RETRO_ENVIRONMENT_SET_MESSAGE == 6 &&
              RETRO_ENVIRONMENT_SHUTDOWN == 7 && RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL == 8 &&
              RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY == 9 && RETRO_ENVIRONMENT_SET_PIXEL_FORMAT == 10 &&
              RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS == 11 && RETRO_ENVIRONMENT_SET_HW_RENDER == 14 &&
              RETRO_ENVIRONMENT_GET_VARIABLE == 15 && RETRO_ENVIRONMENT_SET_VARIABLES == 16 &&
              RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE == 17 && RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME == 18 &&
              RETRO_ENVIRONMENT_GET_LIBRETRO_PATH == 19 && RETRO_ENVIRONMENT_GET_INPUT_DEVICE_CAPABILITIES == 24 &&
              RETRO_ENVIRONMENT_GET_LOG_INTERFACE == 27 && RETRO_ENVIRONMENT_GET_CORE_ASSETS_DIRECTORY == 30 &&
              RETRO_ENVIRONMENT_GET_CONTENT_DIRECTORY == 30 && RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY == 31 &&
              RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO == 32 && RETRO_ENVIRONMENT_SET_GEOMETRY == 37 &&
              RETRO_ENVIRONMENT_GET_LANGUAGE == 39);

} // namespace Libretro

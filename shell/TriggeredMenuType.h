#pragma once

#include <cstdint>

// The pages of the settings popup; each opens "SettingsScreen" on that page.
enum class TriggeredMenuType : std::int32_t {
    SystemSettings = 0,
    RomFilters = 1,
    RemapControls = 2,
};

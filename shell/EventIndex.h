#pragma once

#include <cstdint>

// The events of the event bus; each is raised with one integer value.
enum class EventIndex : std::int32_t {
    CONNECTION_ESTABLISHED = 0,
    CONNECTION_LOST = 1,
    CONNECTION_ERROR = 2,
    // Value: the LocalSettingType number of the setting that changed.
    SETTING_UPDATED = 3,
    SETTING_SCREEN_DISPLAY = 4,
    MENU_BUTTON_CLICK = 5,
    // Value: 0 for no rooms, else the number of rooms decoded.
    MENU_ROOM_LIST_FETCHED = 6,
    GAME_JOINED_GAME = 7,
    // Value: the client error code.
    GAME_FATAL_ERROR = 8,
    GAME_FILTERS_CHANGED = 9,
    // Value: the slot index.
    GAME_SLOT_TAKEN = 10,
    GAME_SWAP_TO_SPECTATE = 11,
    // Value: the number of slots.
    GAME_PLAYER_SLOTS_UPDATED = 12,
    // Value: the mask of joypad buttons the game uses.
    GAME_BUTTON_MAP_UPDATED = 13,
    // Value: 1 when a key was captured, 0 when the prompt timed out.
    GAME_BUTTON_BIND_UPDATED = 14,
    GAME_BUTTON_BIND_RESET = 15,
    // Value: above 0 adds a level of input pause, 0 removes one.
    GAME_INPUT_PAUSE_STACK = 16,
};

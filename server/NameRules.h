#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KestrelServer {

// What the server accepts as the names clients send: a player's name, a room's name and
// the ROM set a room plays. Lengths are counted in UTF-16 units, as the client counts the
// name the user types.
class NameRules {
public:
    static constexpr int PLAYER_NAME_MIN = 3;
    static constexpr int PLAYER_NAME_MAX = 12;
    static constexpr int ROOM_NAME_MAX = 128;
    static constexpr int ROM_NAME_MAX = 32;

    static std::optional<std::string> PlayerName(std::string_view text);
    static std::optional<std::string> RoomName(std::string_view text);
    // A ROM set name is a catalogue key: no white space anywhere.
    static std::optional<std::string> RomName(std::string_view text);

    // `text` without white space at either end, when it then has `minLength` to
    // `maxLength` UTF-16 units and no control characters; none otherwise. `text` is
    // valid UTF-8, as the wire decoder gives it.
    static std::optional<std::string> Trimmed(std::string_view text, int minLength, int maxLength);
};

} // namespace KestrelServer

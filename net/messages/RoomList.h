#pragma once

#include "net/ID.h"
#include "net/messages/RoomDefinition.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Kestrel {

// The server's answer to QueryRoomList when rooms exist: one transport message that is
// the concatenation of one complete RoomDefinition message per room, in the server's
// order. (With no rooms the server sends NoRoomsFound instead.)
struct RoomList {
    static constexpr std::uint8_t MESSAGE_ID = ID::RoomDefinition;
    // The most rooms a server keeps at once; a longer list is refused as damaged.
    static constexpr std::size_t MAX_ROOMS = 20'000;

    std::vector<RoomDefinition> rooms;

    int GetDataSize() const;
    std::vector<std::uint8_t> Encode() const;
    // Replaces the rooms with those of `message` and returns its size. None when a record
    // is cut short or malformed: a damaged list is not shown in part.
    std::optional<int> Decode(std::span<const std::uint8_t> message);
    static std::optional<RoomList> FromBytes(std::span<const std::uint8_t> message);

    bool operator==(const RoomList&) const = default;
};

} // namespace Kestrel

/*
 * Packs rooms back to back into one buffer and reads them back; no count is written, so decoding
 * goes on until the bytes run out.
 */
#include "net/messages/RoomList.h"

namespace Kestrel {

int RoomList::GetDataSize() const
{
    int size = 0;
    for (const RoomDefinition& room : rooms) {
        size += room.GetDataSize();
    }
    return size;
}

std::vector<std::uint8_t> RoomList::Encode() const
{
    std::vector<std::uint8_t> message(static_cast<std::size_t>(GetDataSize()));
    int offset = 0;
    for (const RoomDefinition& room : rooms) {
        offset = room.EncodeInto(message, offset);
    }
    return message;
}

std::optional<int> RoomList::Decode(std::span<const std::uint8_t> message)
{
    rooms.clear();
    std::size_t decoded = 0;
    // The body runs at least once, so an empty message still goes to the record decoder instead of
    // passing as an empty list.
    do {
        RoomDefinition room;
        // Each record starts with its own identifier byte, which is skipped unchecked.
        auto recordSize = room.Decode(message.subspan(decoded));
        // Tested before the push: 20,000 records pass, one more fails the call. Rooms already read
        // then stay in `rooms`.
        if (!recordSize || rooms.size() == MAX_ROOMS) {
            return std::nullopt;
        }
        rooms.push_back(std::move(room));
        decoded += std::size_t(*recordSize);
    } while (decoded < message.size());
    return int(decoded);
}

std::optional<RoomList> RoomList::FromBytes(std::span<const std::uint8_t> message)
{
    RoomList list;
    if (!list.Decode(message)) {
        return std::nullopt;
    }
    return list;
}

} // namespace Kestrel

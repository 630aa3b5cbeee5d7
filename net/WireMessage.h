#pragma once

#include "net/Encoder.h"
#include "net/WireField.h"

#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace Kestrel {

// The coding shared by every message with fields: the identifier byte, then the fields
// that the message's static Fields(self) lists, in order, with no padding. A message
// derives from WireMessage<itself, its identifier>.
template <class Message, std::uint8_t MessageID>
class WireMessage {
public:
    static constexpr std::uint8_t MESSAGE_ID = MessageID;

    // The exact encoded size, identifier byte included.
    int GetDataSize() const
    {
        return std::apply([](const auto&... field) { return (1 + ... + WireField::SizeOf(field)); }, Fields());
    }

    // One newly allocated array of exactly GetDataSize() bytes.
    std::vector<std::uint8_t> Encode() const
    {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(GetDataSize()));
        EncodeInto(buffer, 0);
        return buffer;
    }

    // Writes the whole message at `offset`, for a buffer that holds several; returns the
    // offset just past it.
    int EncodeInto(std::span<std::uint8_t> buffer, int offset) const
    {
        offset = Encoder::Byte(MESSAGE_ID, offset, buffer);
        std::apply([&](const auto&... field) { ((offset = WireField::Write(field, offset, buffer)), ...); }, Fields());
        return offset;
    }

    // Fills the fields from byte 1 on (byte 0 is not checked) and returns the offset just
    // past the last one; bytes after it are ignored. None when the bytes end early or
    // hold a bad count; the fields are then partly overwritten, so do not act on them.
    std::optional<int> Decode(std::span<const std::uint8_t> buffer)
    {
        int offset = 1;
        auto readField = [&](auto& field) {
            auto next = WireField::Read(buffer, offset, field);
            offset = next.value_or(offset);
            return next.has_value();
        };
        bool complete = std::apply([&](auto&... field) { return (readField(field) && ...); }, Fields());
        return complete ? std::optional(offset) : std::nullopt;
    }

    // The message held by `bytes`, or none when they do not hold a whole one.
    static std::optional<Message> FromBytes(std::span<const std::uint8_t> bytes)
    {
        Message message;
        if (!message.Decode(bytes)) {
            return std::nullopt;
        }
        return message;
    }

    // Two messages are equal when every field is: the base holds no data of its own.
    friend bool operator==(const Message& a, const Message& b) { return Message::Fields(a) == Message::Fields(b); }

private:
    auto Fields() const { return Message::Fields(static_cast<const Message&>(*this)); }
    auto Fields() { return Message::Fields(static_cast<Message&>(*this)); }
};

} // namespace Kestrel

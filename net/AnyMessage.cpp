#include "net/AnyMessage.h"

#include <array>

namespace Kestrel {

namespace {

using Decode = std::optional<AnyMessage> (*)(std::span<const std::uint8_t> bytes);

template <class Message>
std::optional<AnyMessage> DecodeAs(std::span<const std::uint8_t> bytes)
{
    if (auto message = Message::FromBytes(bytes)) {
        return AnyMessage(std::in_place_type<Message>, std::move(*message));
    }
    return std::nullopt;
}

std::optional<AnyMessage> DecodeBare(std::span<const std::uint8_t> bytes)
{
    return AnyMessage(BareMessage{bytes[0]});
}

// One decoder per identifier, so that a message costs one look-up whichever it is: the
// alternative with fields that has the identifier, else the bare message.
template <class... Messages>
constexpr std::array<Decode, std::size_t(ID::InputSync) + 1> MakeDecoders(std::variant<BareMessage, Messages...>*)
{
    std::array<Decode, std::size_t(ID::InputSync) + 1> decoders{};
    decoders.fill(&DecodeBare);
    ((decoders[Messages::MESSAGE_ID] = &DecodeAs<Messages>), ...);
    return decoders;
}

constexpr auto DECODERS = MakeDecoders(static_cast<AnyMessage*>(nullptr));

} // namespace

std::optional<AnyMessage> DecodeMessage(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || !ID::IsKnown(bytes[0])) {
        return std::nullopt;
    }
    return DECODERS[bytes[0]](bytes);
}

std::vector<std::uint8_t> EncodeMessage(const AnyMessage& message)
{
    return std::visit([](const auto& alternative) { return alternative.Encode(); }, message);
}

} // namespace Kestrel

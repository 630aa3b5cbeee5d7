/*
 * Turns received bytes into one typed message and back. DecodeMessage refuses unknown identifiers,
 * then DecodeAs compares byte 0 with the types in the variant; a known identifier that matches
 * none of them becomes a BareMessage.
 */
#include "net/AnyMessage.h"

namespace Kestrel {

namespace {

// Decodes `bytes` as the alternative whose identifier is `id`; false when no alternative
// with fields has that identifier.
template <class... Messages>
bool DecodeAs(std::uint8_t id, std::span<const std::uint8_t> bytes, std::optional<AnyMessage>& result,
    std::variant<BareMessage, Messages...>*)
{
    auto tryOne = [&]<class Message>(Message*) {
        if (id != Message::MESSAGE_ID) {
            return false;
        }
        // A failed decode leaves the result empty but still counts as a match, which keeps a
        // malformed message from passing as a fieldless one.
        if (auto message = Message::FromBytes(bytes)) {
            result.emplace(std::move(*message));
        }
        return true;
    };
    // The null pointers only carry the types, and || stops at the first match.
    return (tryOne(static_cast<Messages*>(nullptr)) || ...);
}

} // namespace

std::optional<AnyMessage> DecodeMessage(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || !ID::IsKnown(bytes[0])) {
        return std::nullopt;
    }
    std::optional<AnyMessage> result;
    if (!DecodeAs(bytes[0], bytes, result, static_cast<AnyMessage*>(nullptr))) {
        result.emplace(BareMessage{bytes[0]});
    }
    return result;
}

std::vector<std::uint8_t> EncodeMessage(const AnyMessage& message)
{
    return std::visit([](const auto& alternative) { return alternative.Encode(); }, message);
}

} // namespace Kestrel

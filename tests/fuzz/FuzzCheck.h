#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace KestrelFuzz {

// Stops the run on a broken property, so that libFuzzer keeps the input that broke it
// and a corpus replay fails.
inline void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", property);
        std::abort();
    }
}

// Whether a decoded text holds U+FFFD, which stands in for bytes that were not UTF-8:
// such a text cannot encode back to the bytes it came from.
inline bool MayHaveReplaced(const std::string& text) { return text.find("\xEF\xBF\xBD") != std::string::npos; }
inline bool MayHaveReplaced(const std::vector<std::string>& texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const std::string& text) { return MayHaveReplaced(text); });
}
inline bool MayHaveReplaced(const auto&) { return false; }

template <class Message>
bool MayHaveReplacedText(Message& message)
{
    if constexpr (requires { message.rooms; }) {
        return std::any_of(message.rooms.begin(), message.rooms.end(), [](auto& room) { return MayHaveReplacedText(room); });
    } else if constexpr (requires { Message::Fields(message); }) {
        return std::apply([](const auto&... field) { return (MayHaveReplaced(field) || ...); }, Message::Fields(message));
    } else {
        return false;
    }
}

// Where the message's encoding holds an identifier byte that decoding does not read:
// byte 0, and in a room list the first byte of every record.
template <class Message>
std::vector<std::size_t> UncheckedIdentifiers(const Message& message)
{
    if constexpr (requires { message.rooms; }) {
        std::vector<std::size_t> starts;
        std::size_t start = 0;
        for (const auto& room : message.rooms) {
            starts.push_back(start);
            start += std::size_t(room.GetDataSize());
        }
        return starts;
    } else {
        return {0};
    }
}

// Whether `bytes`, the encoding of `message`, are the bytes it was decoded from, apart
// from identifiers that decoding does not read.
template <class Message>
bool IsEncodingOf(const Message& message, const std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> decoded)
{
    if (bytes.size() != decoded.size()) {
        return false;
    }
    auto skipped = UncheckedIdentifiers(message);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] != decoded[k] && std::find(skipped.begin(), skipped.end(), k) == skipped.end()) {
            return false;
        }
    }
    return true;
}

// A decoded message encodes to exactly its own size and decodes back to itself; unless
// a text had bytes replaced, it encodes back to the very bytes it was decoded from.
template <class Message>
void RequireStable(Message& message, std::span<const std::uint8_t> decoded)
{
    auto bytes = message.Encode();
    Require(int(bytes.size()) == message.GetDataSize(), "the encoding has the size GetDataSize gives");
    Require(MayHaveReplacedText(message) || IsEncodingOf(message, bytes, decoded),
        "a decoded message encodes back to the bytes it was decoded from");
    auto again = Message::FromBytes(bytes);
    Require(again && *again == message, "a decoded message decodes back to itself after encoding");
}

} // namespace KestrelFuzz

#pragma once

#include <cstdio>
#include <cstdlib>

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

// A decoded message encodes to exactly its own size and decodes back to itself.
template <class Message>
void RequireStable(const Message& message)
{
    auto bytes = message.Encode();
    Require(int(bytes.size()) == message.GetDataSize(), "the encoding has the size GetDataSize gives");
    auto again = Message::FromBytes(bytes);
    Require(again && *again == message, "a decoded message decodes back to itself after encoding");
}

} // namespace KestrelFuzz

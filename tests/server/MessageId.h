/*
 * Reads the identifier byte of a decoded message whichever type it holds: a bare message carries
 * it as a value, the others as a constant of their type.
 */
#pragma once

#include "net/AnyMessage.h"

#include <type_traits>

namespace KestrelTest {

// The identifier byte of a decoded message.
inline std::uint8_t IdOf(const Kestrel::AnyMessage& message)
{
    return std::visit(
        [](const auto& m) -> std::uint8_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(m)>, Kestrel::BareMessage>) {
                return m.id;
            } else {
                return std::decay_t<decltype(m)>::MESSAGE_ID;
            }
        },
        message);
}

} // namespace KestrelTest

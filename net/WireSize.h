#pragma once

#include <cstddef>

namespace Kestrel {

// The sizes in bytes of the wire's fixed forms.
struct WireSize {
    static constexpr std::size_t BYTE = 1;
    static constexpr std::size_t INT = 4;
    static constexpr std::size_t LONG = 8;
    static constexpr std::size_t STRING_LENGTH = 2;
    static constexpr std::size_t INPUT_DATA = 6;
    // An array's element count is an int.
    static constexpr std::size_t COUNT = INT;
    // The largest message a server sends (a LaunchDataSync with the largest restore data
    // and the longest input history it keeps, or the room list at the most rooms); the
    // client takes nothing larger, and the server's limits keep within it.
    static constexpr std::size_t MAX_SERVER_MESSAGE = 24 * 1024 * 1024;
};

} // namespace Kestrel

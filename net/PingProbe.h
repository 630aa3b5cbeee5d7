#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Kestrel {

// The datagram that times a round trip to a server's UDP port where ICMP echo cannot be
// used: the four bytes "KPNG" and an 8-byte token of the sender's choosing. The server
// sends the datagram back unchanged, at once, so the answer is never larger than the
// question; anything else on the port is the reliable-UDP transport's.
class PingProbe {
public:
    static constexpr std::array<std::uint8_t, 4> MAGIC = {'K', 'P', 'N', 'G'};
    static constexpr std::size_t SIZE = MAGIC.size() + sizeof(std::uint64_t);

    using Datagram = std::array<std::uint8_t, SIZE>;

    static Datagram Make(std::uint64_t token)
    {
        Datagram datagram{};
        for (std::size_t i = 0; i < MAGIC.size(); ++i) {
            datagram[i] = MAGIC[i];
        }
        for (std::size_t i = 0; i < sizeof(token); ++i) {
            datagram[MAGIC.size() + i] = static_cast<std::uint8_t>(token >> (8 * i));
        }
        return datagram;
    }

    static bool IsProbe(std::span<const std::uint8_t> datagram)
    {
        if (datagram.size() != SIZE) {
            return false;
        }
        for (std::size_t i = 0; i < MAGIC.size(); ++i) {
            if (datagram[i] != MAGIC[i]) {
                return false;
            }
        }
        return true;
    }

    // The token of a probe (or of its answer); none for any other datagram.
    static std::optional<std::uint64_t> TokenOf(std::span<const std::uint8_t> datagram)
    {
        if (!IsProbe(datagram)) {
            return std::nullopt;
        }
        std::uint64_t token = 0;
        for (std::size_t i = 0; i < sizeof(token); ++i) {
            token |= static_cast<std::uint64_t>(datagram[MAGIC.size() + i]) << (8 * i);
        }
        return token;
    }
};

} // namespace Kestrel

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Oak {

// ICMP echo messages for IPv4 and IPv6: the request carrying an 8-byte token, and whether
// a packet that a socket received is the answer to it.
class IcmpEcho {
public:
    static constexpr std::size_t HEADER_SIZE = 8;
    static constexpr std::size_t SIZE = HEADER_SIZE + sizeof(std::uint64_t);

    struct Request {
        bool ipv6 = false;
        std::uint16_t identifier = 0;
        std::uint16_t sequence = 0;
        std::uint64_t token = 0;
    };

    // How a socket hands packets over.
    struct Framing {
        // Raw IPv4 sockets give the IP header as well.
        bool withIpHeader = false;
        // Datagram sockets have the kernel set the identifier (and sort replies by it).
        bool checkIdentifier = true;
    };

    // The request's bytes. IPv4 gets its checksum here; ICMPv6 checksums are the kernel's,
    // as they cover the addresses.
    static std::vector<std::uint8_t> Encode(const Request& request);

    static bool IsReply(std::span<const std::uint8_t> packet, const Request& request, Framing framing);

    // The Internet checksum (one's complement of the one's complement sum of 16-bit words).
    static std::uint16_t Checksum(std::span<const std::uint8_t> bytes);
};

} // namespace Oak

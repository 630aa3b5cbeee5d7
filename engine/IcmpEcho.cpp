/*
 * Builds 16-byte echo requests and recognises the replies to them. Encode and IsReply share one
 * layout: type, code, checksum, identifier and sequence in the first 8 bytes, then the token. A
 * reply has to repeat the sequence and the token, and also the identifier where the framing asks
 * for it.
 */
#include "engine/IcmpEcho.h"

namespace Oak {

namespace {

constexpr std::uint8_t ECHO_REQUEST_V4 = 8;
constexpr std::uint8_t ECHO_REPLY_V4 = 0;
constexpr std::uint8_t ECHO_REQUEST_V6 = 128;
constexpr std::uint8_t ECHO_REPLY_V6 = 129;
constexpr std::uint8_t PROTOCOL_ICMP = 1;
constexpr std::size_t MINIMUM_IPV4_HEADER = 20;

void PutBigEndian16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

std::uint16_t BigEndian16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// The ICMP message inside what a raw IPv4 socket received; empty when it is not one.
std::span<const std::uint8_t> SkipIpv4Header(std::span<const std::uint8_t> packet)
{
    // The size test comes first because the others read bytes 0 and 9.
    if (packet.size() < MINIMUM_IPV4_HEADER || packet[0] >> 4 != 4 || packet[9] != PROTOCOL_ICMP) {
        return {};
    }
    // The low four bits count 4-byte words: 0x45 gives 20 bytes, and 0x46 gives 24, which skips
    // the options as well.
    std::size_t headerLength = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    if (headerLength < MINIMUM_IPV4_HEADER || headerLength > packet.size()) {
        return {};
    }
    return packet.subspan(headerLength);
}

} // namespace

std::vector<std::uint8_t> IcmpEcho::Encode(const Request& request)
{
    std::vector<std::uint8_t> bytes(SIZE, 0);
    bytes[0] = request.ipv6 ? ECHO_REQUEST_V6 : ECHO_REQUEST_V4;
    PutBigEndian16(bytes, 4, request.identifier);
    PutBigEndian16(bytes, 6, request.sequence);
    for (std::size_t i = 0; i < sizeof(request.token); ++i) {
        // Lowest byte first, which IsReply must mirror when it rebuilds the token.
        bytes[HEADER_SIZE + i] = static_cast<std::uint8_t>(request.token >> (8 * i));
    }
    if (!request.ipv6) {
        // Comes last, as the sum covers the identifier, sequence and token, with the checksum
        // field itself still zero.
        PutBigEndian16(bytes, 2, Checksum(bytes));
    }
    return bytes;
}

bool IcmpEcho::IsReply(std::span<const std::uint8_t> packet, const Request& request, Framing framing)
{
    std::span<const std::uint8_t> message = framing.withIpHeader ? SkipIpv4Header(packet) : packet;
    // Also rejects the empty span from SkipIpv4Header, and guards the fixed offsets read below.
    if (message.size() < SIZE || message[0] != (request.ipv6 ? ECHO_REPLY_V6 : ECHO_REPLY_V4) || message[1] != 0) {
        return false;
    }
    if (framing.checkIdentifier && BigEndian16(message, 4) != request.identifier) {
        return false;
    }
    if (BigEndian16(message, 6) != request.sequence) {
        return false;
    }
    std::uint64_t token = 0;
    for (std::size_t i = 0; i < sizeof(token); ++i) {
        // Widened before shifting, because a shift of up to 56 bits would overflow an int.
        token |= static_cast<std::uint64_t>(message[HEADER_SIZE + i]) << (8 * i);
    }
    return token == request.token;
}

std::uint16_t IcmpEcho::Checksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t high = bytes[i];
        // An odd last byte is paired with zero.
        std::uint32_t low = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        sum += high << 8 | low;
    }
    // One fold can carry again: 0x1ffff becomes 0x10000, then 1, and the result is 0xfffe.
    while (sum >> 16) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

} // namespace Oak

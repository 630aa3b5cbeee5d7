// Reads any bytes as the server's ENet listener reads every datagram before ENet does,
// and again as judged against what a peer took in (numbers taken from the same bytes).
#include "server/EnetDatagram.h"
#include "tests/fuzz/FuzzCheck.h"

#include <enet/enet.h>

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto read = KestrelServer::EnetDatagram::Read({data, size});
    if (read) {
        KestrelFuzz::Require(read->peerId < ENET_PROTOCOL_MAXIMUM_PEER_ID, "a datagram from a peer names one");
        KestrelFuzz::Require(read->sessionId < 4, "the session is two bits");
    }
    std::array<std::uint16_t, 2> delivered{};
    for (std::size_t k = 0; k < 2 * delivered.size() && k < size; ++k) {
        delivered[k / 2] = std::uint16_t(delivered[k / 2] << 8 | data[k]);
    }
    auto judged = KestrelServer::EnetDatagram::Read({data, size}, delivered);
    KestrelFuzz::Require(judged.has_value() == read.has_value(), "what a peer took in does not change whose datagram it is");
    if (judged) {
        KestrelFuzz::Require(judged->peerId == read->peerId && judged->sessionId == read->sessionId, "nor its peer and session");
        KestrelFuzz::Require(judged->largestPacket <= read->largestPacket, "it only leaves pieces out");
    }
    return 0;
}

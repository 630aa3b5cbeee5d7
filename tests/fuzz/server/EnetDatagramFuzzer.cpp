// Reads any bytes as the server's ENet listener reads every datagram before ENet does.
#include "server/EnetDatagram.h"
#include "tests/fuzz/FuzzCheck.h"

#include <enet/enet.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto read = KestrelServer::EnetDatagram::Read({data, size});
    if (read) {
        KestrelFuzz::Require(read->peerId < ENET_PROTOCOL_MAXIMUM_PEER_ID, "a datagram from a peer names one");
        KestrelFuzz::Require(read->sessionId < 4, "the session is two bits");
    }
    return 0;
}

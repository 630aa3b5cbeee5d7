// The reliable-UDP transport's sends allocate nothing once the connection is at rest:
// reliable, unreliable and second copies, through ENet to a peer that acknowledges them,
// with the transport's network thread servicing the host meanwhile. Every allocation of
// the process counts, the peer's and the network thread's included.
#include "net/CommsReliableUdp.h"
#include "tests/net/Await.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LoopbackEnetHost.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using KestrelTest::AllocationsOf;
using KestrelTest::Await;

namespace {

// A peer that takes what arrives and keeps nothing: what it does allocates nothing once
// ENet's pool holds what it needs.
class SinkPeer {
public:
    std::uint16_t Port() const { return m_host.Port(); }

    std::array<std::atomic<int>, Kestrel::CommsReliableUdp::CHANNEL_COUNT> received{};
    std::atomic<bool> connected{false};

private:
    void Handle(const ENetEvent& event)
    {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            connected = true;
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            ++received[event.channelID % received.size()];
        }
    }

    // Last: its thread starts at once.
    KestrelTest::LoopbackEnetHost m_host{Kestrel::CommsReliableUdp::CHANNEL_COUNT, [this](const ENetEvent& event) { Handle(event); }};
};

constexpr std::array<std::uint8_t, 8> INPUT = {0x2a, 0, 0, 0x01, 0x10, 0, 0x07, 0};

// Sends as a game would, a frame's worth at a time: its input reliably and as a second
// copy, and a heartbeat unreliably.
void SendFrames(Kestrel::CommsReliableUdp& transport, int frames)
{
    for (int frame = 0; frame < frames; ++frame) {
        transport.SendMessage(INPUT);
        transport.SendCopy(INPUT);
        transport.SendUnreliable(INPUT);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

TEST(SendAllocation, TheReliableUdpSendsAllocateNothingOnceTheConnectionIsAtRest)
{
    constexpr int FRAMES = 200;
    SinkPeer peer;
    ASSERT_NE(peer.Port(), 0);
    Kestrel::CommsReliableUdp transport("127.0.0.1", peer.Port());
    std::atomic<bool> open{false};
    transport.OnOpen.Attach([&open] { open = true; });
    transport.Connect();
    ASSERT_TRUE(Await([&] { return open && peer.connected; }));
    // A burst beyond what steady sending keeps in flight fills the pools and the copies'
    // slots, then paced frames settle the threads' shares.
    for (int i = 0; i < 3 * FRAMES; ++i) {
        transport.SendMessage(INPUT);
        transport.SendCopy(INPUT);
    }
    ASSERT_TRUE(Await([&] { return peer.received[0] >= 3 * FRAMES; }));
    SendFrames(transport, FRAMES);
    ASSERT_TRUE(Await([&] { return peer.received[0] >= 4 * FRAMES; }));

    int reliableBefore = peer.received[0];
    long allocations = AllocationsOf([&] { SendFrames(transport, FRAMES); });
    EXPECT_EQ(allocations, 0) << "over " << FRAMES << " frames of sends";
    ASSERT_TRUE(Await([&] { return peer.received[0] - reliableBefore >= FRAMES; }));
    EXPECT_GE(peer.received[1], FRAMES) << "copies and unreliable sends arrived on the sequenced channel";
}

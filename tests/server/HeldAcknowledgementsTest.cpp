/*
 * Checks how HeldAcknowledgements takes queued acknowledgements out of an ENet peer and later puts
 * them back, so that they can leave together with other data. Peers are faked by filling in the
 * fields and lists of an ENetPeer directly, without a host or a network. Time is passed in as an
 * argument, so the tests step through the hold time exactly and without sleeping. The cases cover
 * which acknowledgements are taken, when they return, and that a slot whose connection has ended
 * or changed gets none of them back.
 */
#include "server/HeldAcknowledgements.h"

#include <enet/callbacks.h>
#include <gtest/gtest.h>

#include <vector>

using namespace KestrelServer;

namespace {

using Clock = HeldAcknowledgements::Clock;

// A peer slot as ENet leaves it for a connected client, with the acknowledgements it has
// queued for it.
struct FakePeer {
    ENetPeer peer{};
    // A node of the fake itself, enough to make the outgoing list not empty; being a member, it
    // must not be freed through the list.
    ENetListNode outgoing{};

    FakePeer()
    {
        enet_list_clear(&peer.acknowledgements);
        enet_list_clear(&peer.outgoingCommands);
        peer.state = ENET_PEER_STATE_CONNECTED;
        // The connect id and the data pointer together mark which connection holds the slot. The
        // pointer is only a distinct value that is not null and points to nothing.
        peer.connectID = 77;
        peer.data = reinterpret_cast<void*>(std::uintptr_t(5));
    }
    // ENet's lists are circular and run through a sentinel inside the peer, so a copy would still
    // be linked to the original's nodes.
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;
    ~FakePeer()
    {
        while (!enet_list_empty(&peer.acknowledgements)) {
            // The list node is the first member of ENetAcknowledgement, so the removed node's
            // address is also that of the allocated block.
            enet_free(enet_list_remove(enet_list_begin(&peer.acknowledgements)));
        }
    }

    void Queue(enet_uint8 command, enet_uint32 sentTime)
    {
        // Allocated with ENet's own allocator, as acknowledgements are released with enet_free.
        auto* acknowledgement = static_cast<ENetAcknowledgement*>(enet_malloc(sizeof(ENetAcknowledgement)));
        *acknowledgement = {};
        acknowledgement->command.header.command = command | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
        acknowledgement->sentTime = sentTime;
        // Inserting before the end node appends, so the list keeps the order of the calls.
        enet_list_insert(enet_list_end(&peer.acknowledgements), acknowledgement);
    }
    // What ENet would send, as (command, sent time) in its order.
    std::vector<std::pair<int, enet_uint32>> Queued()
    {
        std::vector<std::pair<int, enet_uint32>> queued;
        for (ENetListIterator node = enet_list_begin(&peer.acknowledgements); node != enet_list_end(&peer.acknowledgements);
             node = enet_list_next(node)) {
            auto* acknowledgement = reinterpret_cast<ENetAcknowledgement*>(node);
            // The mask strips the acknowledge flag that Queue added, leaving the plain command
            // number.
            queued.emplace_back(acknowledgement->command.header.command & ENET_PROTOCOL_COMMAND_MASK, acknowledgement->sentTime);
        }
        return queued;
    }
    void SetSomethingToSend() { enet_list_insert(enet_list_end(&peer.outgoingCommands), &outgoing); }
};

using Queued = std::vector<std::pair<int, enet_uint32>>;

// A fixed time instead of the current one makes the expected due times exact.
const Clock::time_point T0 = Clock::time_point() + std::chrono::hours(1);

} // namespace

TEST(HeldAcknowledgements, TheLinkedEnetIsTheOneItWasBuiltFor)
{
    EXPECT_TRUE(HeldAcknowledgements::Supported());
}

// Only those of reliable data: the others change the peer's state when ENet sends them,
// or belong to a connection that is not yet or no longer there.
TEST(HeldAcknowledgements, TakesOnlyThoseOfAConnectedPeersReliableData)
{
    FakePeer fake;
    for (int command : {ENET_PROTOCOL_COMMAND_SEND_RELIABLE, ENET_PROTOCOL_COMMAND_CONNECT, ENET_PROTOCOL_COMMAND_PING,
             ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, ENET_PROTOCOL_COMMAND_DISCONNECT, ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT,
             ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE, ENET_PROTOCOL_COMMAND_VERIFY_CONNECT}) {
        // The sent time is 100 plus the command's number, so each entry can be recognised:
        // reliable data is command 6 and gets 106.
        fake.Queue(enet_uint8(command), enet_uint32(100 + command));
    }
    HeldAcknowledgements held;
    held.Take(fake.peer, T0);
    // The two data commands are gone and the other six keep their order.
    EXPECT_EQ(fake.Queued(), (Queued{{ENET_PROTOCOL_COMMAND_CONNECT, 102}, {ENET_PROTOCOL_COMMAND_PING, 105},
                                 {ENET_PROTOCOL_COMMAND_DISCONNECT, 104}, {ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT, 110},
                                 {ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE, 111}, {ENET_PROTOCOL_COMMAND_VERIFY_CONNECT, 103}}));
    EXPECT_FALSE(held.IsEmpty());
    held.ReturnAll();
    // Back with the times the client sent its data at, so that its round trip is right.
    EXPECT_EQ(fake.Queued().back(), (std::pair<int, enet_uint32>{ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 108}));
    // Returned acknowledgements go to the end in the order they were taken: after the six that
    // stayed, the reliable one is at index 6 and the fragment last.
    EXPECT_EQ(fake.Queued()[6], (std::pair<int, enet_uint32>{ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 106}));
    EXPECT_TRUE(held.IsEmpty());

    struct Case {
        const char* what;
        ENetPeerState state;
        bool data;
    };
    for (const Case& c : {Case{"disconnecting", ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT, true},
             Case{"connecting", ENET_PEER_STATE_ACKNOWLEDGING_CONNECT, true},
             Case{"not admitted", ENET_PEER_STATE_CONNECTED, false}}) {
        // Destroyed at the end of each round while held lives on, which works only because nothing
        // may be taken from these peers.
        FakePeer other;
        other.peer.state = c.state;
        other.peer.data = c.data ? other.peer.data : nullptr;
        other.Queue(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 1);
        held.Take(other.peer, T0);
        EXPECT_EQ(other.Queued().size(), 1u) << c.what;
        EXPECT_TRUE(held.IsEmpty()) << c.what;
    }
}

TEST(HeldAcknowledgements, GoBackWithTheNextSendOrAfterTheHoldTime)
{
    FakePeer quiet;
    FakePeer sending;
    HeldAcknowledgements held;
    // With nothing held there is no due time at all.
    EXPECT_FALSE(held.Due());
    quiet.Queue(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 1);
    held.Take(quiet.peer, T0);
    sending.Queue(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 2);
    held.Take(sending.peer, T0 + std::chrono::microseconds(300));
    // The oldest acknowledgement sets the time; the one taken 300 microseconds later does not push
    // it back.
    EXPECT_EQ(held.Due(), T0 + HeldAcknowledgements::HOLD_TIME);

    // Neither peer has anything to send and the hold time is not over, so both stay held.
    held.Return(T0 + std::chrono::microseconds(500));
    EXPECT_TRUE(quiet.Queued().empty());
    EXPECT_TRUE(sending.Queued().empty());
    sending.SetSomethingToSend();
    // Only the peer with an outgoing command gets its acknowledgement back early. The quiet peer's
    // stays, so the due time does not move.
    held.Return(T0 + std::chrono::microseconds(600));
    EXPECT_TRUE(quiet.Queued().empty());
    EXPECT_EQ(sending.Queued().size(), 1u);
    EXPECT_EQ(held.Due(), T0 + HeldAcknowledgements::HOLD_TIME);

    // Reaching the hold time exactly is enough; it does not have to be exceeded.
    held.Return(T0 + HeldAcknowledgements::HOLD_TIME);
    EXPECT_EQ(quiet.Queued().size(), 1u);
    EXPECT_FALSE(held.Due());
}

// A slot's next connection never gets its predecessor's acknowledgements: they would
// acknowledge packets of its own that the server never had.
TEST(HeldAcknowledgements, APeerGoneOrReplacedGetsNone)
{
    struct Case {
        const char* what;
        void (*change)(ENetPeer&);
    };
    // The last two rows replace the connection with and without a new connect id, so comparing
    // that id alone would not be enough: the data pointer has to match as well.
    const Case cases[] = {
        {"reset", [](ENetPeer& p) { p.state = ENET_PEER_STATE_DISCONNECTED, p.connectID = 0, p.data = nullptr; }},
        {"disconnected by the server", [](ENetPeer& p) { p.state = ENET_PEER_STATE_DISCONNECTING; }},
        {"left", [](ENetPeer& p) { p.state = ENET_PEER_STATE_ZOMBIE; }},
        {"cut off", [](ENetPeer& p) { p.data = nullptr; }},
        {"slot taken by a new connection", [](ENetPeer& p) { p.connectID = 78, p.data = reinterpret_cast<void*>(6); }},
        {"same connect id, new connection", [](ENetPeer& p) { p.data = reinterpret_cast<void*>(6); }},
    };
    for (const Case& c : cases) {
        FakePeer fake;
        HeldAcknowledgements held;
        fake.Queue(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 1);
        held.Take(fake.peer, T0);
        c.change(fake.peer);
        // With data to send and the hold time over, both reasons for a return are given, so only
        // the change to the peer can explain an empty list.
        fake.SetSomethingToSend();
        held.Return(T0 + HeldAcknowledgements::HOLD_TIME);
        EXPECT_TRUE(fake.Queued().empty()) << c.what;
        // What cannot be returned is dropped rather than kept for another try.
        EXPECT_TRUE(held.IsEmpty()) << c.what;
    }
    // One that the lobby closes after its last messages still has them acknowledged.
    FakePeer closing;
    HeldAcknowledgements held;
    closing.Queue(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 1);
    held.Take(closing.peer, T0);
    // In this state ENet still delivers what is queued before it disconnects, so the connection
    // counts as the same one.
    closing.peer.state = ENET_PEER_STATE_DISCONNECT_LATER;
    held.ReturnAll();
    EXPECT_EQ(closing.Queued().size(), 1u);
}

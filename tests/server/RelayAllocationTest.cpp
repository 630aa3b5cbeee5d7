// The ENet listener's side of a relay allocates nothing per message once traffic is
// steady: two ENet clients send to a real listener, and the test, in the main loop's
// place, takes the listener's event batches, hands each message back to the other client
// and gives the batches back for reuse. Every allocation of the process counts, the
// listener's thread and the clients' included. And the lobby's side: a short message it
// relays is made in one allocation.
#include "net/EnetMemory.h"
#include "net/ID.h"
#include "server/EnetListener.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

using namespace KestrelServer;
using KestrelTest::AllocationsOf;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WARM_UP_ROUNDS = 300;
constexpr int COUNTED_ROUNDS = 1000;
constexpr int ROUNDS = WARM_UP_ROUNDS + COUNTED_ROUNDS;

std::array<std::uint8_t, 8> MessageOf(std::uint32_t round)
{
    std::array<std::uint8_t, 8> bytes;
    bytes.fill(0x2a);
    std::memcpy(bytes.data(), &round, sizeof round);
    return bytes;
}

std::uint32_t RoundOf(std::span<const std::uint8_t> bytes)
{
    std::uint32_t round = 0;
    std::memcpy(&round, bytes.data(), std::min(bytes.size(), sizeof round));
    return round;
}

// Two clients of a listener on a loopback port, both serviced on the test's thread.
class RelayPair {
public:
    RelayPair()
    {
        Kestrel::EnetMemory::Initialize();
        m_listener.Start();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = m_listener.Port();
        for (Client& client : m_clients) {
            client.host = enet_host_create(nullptr, 1, EnetListener::CHANNEL_COUNT, 0, 0);
            if (client.host) {
                client.peer = enet_host_connect(client.host, &address, EnetListener::CHANNEL_COUNT,
                    enet_uint32(Kestrel::ID::APIKey));
            }
        }
        // Made before counting: a relay hands on one of these, as the lobby would a message
        // it made.
        for (std::uint32_t round = 0; round < ROUNDS; ++round) {
            auto bytes = MessageOf(round);
            m_relays.push_back(std::make_shared<const MessageBytes>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        }
    }

    ~RelayPair()
    {
        m_listener.Stop();
        for (Client& client : m_clients) {
            if (client.host) {
                enet_host_destroy(client.host);
            }
        }
    }

    // True once both clients are connected and the listener has reported both.
    bool Connect()
    {
        return Until([this] {
            return m_opened == m_connections.size()
                && std::ranges::all_of(m_clients, [](const Client& client) { return client.connected; });
        });
    }

    // Each client sends the round's message; true once each has been handed the other's.
    bool Round(std::uint32_t round)
    {
        for (Client& client : m_clients) {
            auto bytes = MessageOf(round);
            enet_peer_send(client.peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(client.host);
        }
        return Until([&] {
            return std::ranges::all_of(m_clients, [&](const Client& client) { return client.lastRound == round; });
        });
    }

    int Wrong() const { return m_wrong; }

private:
    struct Client {
        ENetHost* host = nullptr;
        ENetPeer* peer = nullptr;
        bool connected = false;
        std::uint32_t lastRound = ~0u;
    };

    template <class Done>
    bool Until(Done done)
    {
        for (auto deadline = Clock::now() + std::chrono::seconds(10); !done();) {
            if (Clock::now() > deadline) {
                return false;
            }
            Relay();
            ServiceClients();
        }
        return true;
    }

    // What the main loop does with what the listener gathered.
    void Relay()
    {
        std::optional<EventBatch> batch = m_events.WaitPopFor(std::chrono::milliseconds(1));
        if (!batch) {
            return;
        }
        for (const NetEvent& event : batch->Events()) {
            if (event.kind == NetEvent::Kind::Opened && m_opened < m_connections.size()) {
                m_connections[m_opened++] = event.connection;
            } else if (event.kind == NetEvent::Kind::Message) {
                std::uint32_t round = RoundOf(batch->BytesOf(event));
                ConnectionId other = event.connection == m_connections[0] ? m_connections[1] : m_connections[0];
                m_outgoing.push_back({.connection = other, .message = m_relays[round % ROUNDS], .copy = true});
                m_outgoing.push_back({.connection = other, .message = m_relays[round % ROUNDS]});
            }
        }
        m_events.GiveBack(std::move(*batch));
        if (!m_outgoing.empty()) {
            m_listener.Deliver(m_outgoing);
        }
    }

    void ServiceClients()
    {
        for (Client& client : m_clients) {
            ENetEvent event;
            while (client.host && enet_host_service(client.host, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    client.connected = true;
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    std::uint32_t round = RoundOf({event.packet->data, event.packet->dataLength});
                    m_wrong += round != client.lastRound + 1;
                    client.lastRound = round;
                    enet_packet_destroy(event.packet);
                }
            }
        }
    }

    EventQueue m_events;
    std::atomic<ConnectionId> m_connectionNumbers{0};
    ConnectionGate m_gate{16, 16, [](const std::string&) {}};
    EnetListener m_listener{"127.0.0.1", 0, {.peers = 16, .maxMessage = 4096, .incomingMessage = 512, .queuedSlack = 1 << 20},
        m_gate, m_events, m_connectionNumbers, "test-enet"};
    std::array<Client, 2> m_clients;
    std::array<ConnectionId, 2> m_connections{};
    std::size_t m_opened = 0;
    std::vector<SharedBytes> m_relays;
    std::vector<Transport::Outgoing> m_outgoing;
    int m_wrong = 0;
};

} // namespace

TEST(RelayAllocation, TheEnetListenerTakesInAndSendsOutSteadyTrafficWithoutAllocating)
{
    RelayPair pair;
    ASSERT_TRUE(pair.Connect());
    std::uint32_t round = 0;
    for (; round < WARM_UP_ROUNDS; ++round) {
        ASSERT_TRUE(pair.Round(round)) << "round " << round;
    }
    bool relayed = true;
    long allocations = AllocationsOf([&] {
        for (; relayed && round < ROUNDS; ++round) {
            relayed = pair.Round(round);
        }
    });
    ASSERT_TRUE(relayed) << "round " << round;
    EXPECT_EQ(pair.Wrong(), 0);
    // Each counted round took in two messages and sent out two, each in a batch of its
    // own or with the other: one allocation a message, or a batch, makes thousands. What
    // is left is storage growing to a new most held at once (ENet's pool, a batch), which
    // the warm-up mostly reached already.
    EXPECT_LT(allocations, COUNTED_ROUNDS / 10) << "over " << 2 * COUNTED_ROUNDS << " messages relayed";
}

// The lobby writes each relayed message once, into a block shared by every connection it
// goes to: for a short one, the same allocation as the count of its users.
TEST(RelayAllocation, AShortMessageIsSharedInOneAllocation)
{
    struct Case {
        std::size_t size;
        long allocations;
    };
    for (Case c : {Case{8, 1}, Case{MessageBytes::INLINE_BYTES, 1}, Case{MessageBytes::INLINE_BYTES + 1, 2}}) {
        std::shared_ptr<MessageBytes> written;
        EXPECT_EQ(AllocationsOf([&] { written = std::make_shared<MessageBytes>(c.size); }), c.allocations) << c.size;
        std::vector<std::uint8_t> bytes(c.size);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = std::uint8_t(i + 1);
        }
        std::ranges::copy(bytes, written->data());
        EXPECT_TRUE(std::ranges::equal(std::as_const(*written), bytes)) << c.size;
        EXPECT_TRUE(std::ranges::equal(MessageBytes(bytes), bytes)) << c.size;
    }
}

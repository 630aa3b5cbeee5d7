// How the server's acknowledgements of its clients' reliable data leave: with what it
// sends them next where it can, and soon even when it sends them nothing. Datagrams that
// arrive together (the server stopped for a moment while its clients send, as when it
// is busy) are what gives it something to hold.
#include "tests/server/ServerFixture.h"

#include <csignal>
#include <future>

using namespace Kestrel;
using namespace KestrelTest;

namespace {

using Clock = std::chrono::steady_clock;

struct Seat {
    std::unique_ptr<EnetTestClient> client;
    std::uint8_t slot = 0;
    std::int32_t step = 0;
};

// Rooms of two ENet players, seated.
std::vector<Seat> SeatedRooms(const ServerProcess& server, int rooms)
{
    std::vector<Seat> seats(std::size_t(2 * rooms));
    for (std::size_t first = 0; first < seats.size(); first += 2) {
        Seat& host = seats[first];
        Seat& guest = seats[first + 1];
        for (Seat* seat : {&host, &guest}) {
            seat->client = std::make_unique<EnetTestClient>(server.UdpPort());
            seat->client->Introduce("Player" + std::to_string(seat - seats.data()));
        }
        JoinRoomSuccess room = SeatPair(*host.client, *guest.client);
        guest.slot = 1;
        for (Seat* seat : {&host, &guest}) {
            seat->client->ExpectNothingPending();
            seat->step = RoomStep(room) + 4;
        }
    }
    return seats;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = TestClient::WAIT)
{
    for (auto deadline = Clock::now() + timeout; !done();) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Holds the server back while `send` runs and until what it sent is in the server's
// socket, then lets it go, whatever the test's outcome.
template <class Clients>
void WhileStopped(const ServerProcess& server, const Clients& clients, const std::function<void()>& send)
{
    ASSERT_EQ(::kill(server.Pid(), SIGSTOP), 0);
    std::shared_ptr<void> resume(nullptr, [&](void*) { ::kill(server.Pid(), SIGCONT); });
    send();
    ASSERT_TRUE(WaitUntil([&] {
        return std::ranges::all_of(clients, [](const EnetTestClient* client) { return client->Unacknowledged() > 0; });
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::vector<EnetTestClient*> ClientsOf(const std::vector<Seat>& seats)
{
    std::vector<EnetTestClient*> clients;
    for (const Seat& seat : seats) {
        clients.push_back(seat.client.get());
    }
    return clients;
}

} // namespace

// Every player's input and its partner's arrive together; each player then gets its
// partner's input and the acknowledgement of its own in one datagram, but for the
// player whose datagram the server took last, which ENet acknowledges at once.
TEST(ServerAcknowledgements, RideWithTheRelayedInputInOneDatagram)
{
    ServerProcess server({{"--udp-threads", "1"}});
    constexpr int ROOMS = 6;
    constexpr int ROUNDS = 10;
    std::vector<Seat> seats = SeatedRooms(server, ROOMS);
    std::vector<EnetTestClient*> clients = ClientsOf(seats);
    ASSERT_TRUE(WaitUntil([&] { return std::ranges::all_of(clients, [](auto* c) { return c->Unacknowledged() == 0; }); }));
    auto received = [&] {
        std::uint32_t total = 0;
        for (const EnetTestClient* client : clients) {
            total += client->DatagramsReceived();
        }
        return total;
    };
    // An acknowledgement goes alone once held for its time, so a round in which the server
    // was slow to relay counts more: the typical round is what is judged.
    std::vector<double> perRelayed;
    for (int round = 0; round < ROUNDS; ++round) {
        std::uint32_t before = received();
        WhileStopped(server, clients, [&] {
            for (Seat& seat : seats) {
                seat.client->Send(InputSync{{}, {seat.step + round, seat.slot, std::uint16_t(round + 1)}});
            }
        });
        for (std::size_t i = 0; i < seats.size(); ++i) {
            EXPECT_EQ(seats[i].client->Expect<InputSync>().input,
                (InputData{seats[i ^ 1].step + round, seats[i ^ 1].slot, std::uint16_t(round + 1)}));
        }
        ASSERT_TRUE(WaitUntil([&] { return std::ranges::all_of(clients, [](auto* c) { return c->Unacknowledged() == 0; }); }));
        perRelayed.push_back(double(received() - before) / double(seats.size()));
    }
    std::ranges::sort(perRelayed);
    // Sent apart, the acknowledgement and the relay make two.
    EXPECT_LT(perRelayed[perRelayed.size() / 2], 1.3) << "best " << perRelayed.front() << ", worst " << perRelayed.back();
}

// A client whose message gets no answer still has it acknowledged within moments: ENet
// on its side would otherwise send it again, and take the delay for a slow link.
TEST(ServerAcknowledgements, GoSoonWhenTheServerHasNothingToSend)
{
    ServerProcess server({{"--udp-threads", "1"}});
    std::vector<std::unique_ptr<EnetTestClient>> owned;
    std::vector<EnetTestClient*> clients;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(std::make_unique<EnetTestClient>(server.UdpPort()));
        owned.back()->Introduce("Quiet" + std::to_string(i));
        owned.back()->ResendAfter(std::chrono::seconds(3));
        clients.push_back(owned.back().get());
    }
    ASSERT_TRUE(WaitUntil([&] { return std::ranges::all_of(clients, [](auto* c) { return c->Unacknowledged() == 0; }); }));
    Clock::time_point resumed;
    {
        WhileStopped(server, clients, [&] {
            for (EnetTestClient* client : clients) {
                client->SendBare(ID::PendingReconnect);
            }
        });
        resumed = Clock::now();
    }
    ASSERT_TRUE(WaitUntil([&] { return std::ranges::all_of(clients, [](auto* c) { return c->Unacknowledged() == 0; }); }));
    EXPECT_LT(Clock::now() - resumed, std::chrono::milliseconds(1000));
    for (EnetTestClient* client : clients) {
        client->ExpectNothingPending();
    }
}

// Players that leave, or are cut off for an oversized message, while the server holds
// acknowledgements for them: the server carries on with the others, and newcomers, who
// take the freed places, are served as usual.
TEST(ServerAcknowledgements, PlayersGoneWhileTheirsAreHeldLeaveNothingBehind)
{
    ServerProcess server({{"--udp-threads", "1"}});
    std::vector<Seat> seats = SeatedRooms(server, 2);
    std::vector<EnetTestClient*> clients = ClientsOf(seats);
    EnetTestClient* leaving = clients[0];
    EnetTestClient* oversized = clients[2];
    std::future<void> left;
    std::vector<EnetTestClient*> staying{clients[1], clients[2], clients[3]};
    WhileStopped(server, staying, [&] {
        for (Seat& seat : seats) {
            seat.client->Send(InputSync{{}, {seat.step, seat.slot, 0x0001}});
        }
        // In datagrams after its input.
        ASSERT_TRUE(WaitUntil([&] { return oversized->Unacknowledged() > 0 && leaving->Unacknowledged() > 0; }));
        std::vector<std::uint8_t> large(100'000, 0);
        large[0] = ID::HeartBeat;
        oversized->SendBytes(large);
        left = std::async(std::launch::async, [&] { seats[0].client.reset(); });
        // Its goodbye goes at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    EXPECT_TRUE(oversized->WaitClosed(TestClient::WAIT));
    left.get();
    EXPECT_TRUE(OutputShows(server, "cut off: a message over"));
    // The partners hear of it (ENet drops what a peer sent in the round that it left in);
    // then the newcomers come.
    seats[1].client->SkipTo<PlayerLeft>();
    EXPECT_EQ(seats[3].client->SkipTo<InputSync>().input, (InputData{seats[2].step, seats[2].slot, 0x0001}));
    seats[3].client->SkipTo<PlayerLeft>();
    std::vector<std::unique_ptr<EnetTestClient>> newcomers;
    for (int i = 0; i < 2; ++i) {
        newcomers.push_back(std::make_unique<EnetTestClient>(server.UdpPort()));
        EXPECT_GT(newcomers.back()->Introduce("Newcomer" + std::to_string(i)), 0);
    }
    for (auto& newcomer : newcomers) {
        newcomer->ExpectNothingPending();
        EXPECT_TRUE(WaitUntil([&] { return newcomer->Unacknowledged() == 0; }));
    }
}

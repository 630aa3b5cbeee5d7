// The real server's robustness, limits, ping probe, command line, TLS, log and shutdown.
#include "net/PingProbe.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Process.h"
#include "tests/support/TempFolder.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

using namespace Kestrel;
using namespace KestrelTest;

namespace {

// It adds nothing to the fixture, but a suite name of its own lets these tests be instantiated and
// reported apart from the others.
class ServerRobustness : public ServerFixture {};

INSTANTIATE_TEST_SUITE_P(BothTransports, ServerRobustness,
    ::testing::Values(TransportKind::Enet, TransportKind::WebSocket), TransportName);

// A UDP socket of its own that talks to the server's UDP port.
class UdpSocket {
public:
    // The socket is not bound, so the system gives it a port at the first send, and answers come
    // back there. SOCK_CLOEXEC keeps it out of the programs that the tests start.
    explicit UdpSocket(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        m_server.sin_family = AF_INET;
        m_server.sin_port = htons(port);
        m_server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    // A copy would close the same descriptor a second time.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket() { ::close(m_fd); }

    // The result is ignored: a datagram that was not sent shows up as a missing answer in Receive.
    void Send(std::span<const std::uint8_t> datagram)
    {
        ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_server), sizeof m_server);
    }

    std::optional<std::vector<std::uint8_t>> Receive(std::chrono::milliseconds timeout)
    {
        pollfd fd{m_fd, POLLIN, 0};
        // A timeout gives 0 and a failure -1, and both count as no answer.
        if (::poll(&fd, 1, int(timeout.count())) <= 0) {
            return std::nullopt;
        }
        // A datagram longer than 2048 bytes would be cut to that size. A failed recv returns -1,
        // which becomes an empty datagram and not a missing one.
        std::vector<std::uint8_t> datagram(2048);
        ssize_t size = ::recv(m_fd, datagram.data(), datagram.size(), 0);
        datagram.resize(std::size_t(std::max<ssize_t>(size, 0)));
        return datagram;
    }

private:
    int m_fd;
    sockaddr_in m_server{};
};

// The first processor this test may run on.
int OneCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            return cpu;
        }
    }
    return 0;
}

// A player of a two-player room that sends its input at 60 steps a second from a step
// a little ahead of the room's clock, and what came back to it.
struct HonestPlayer {
    std::unique_ptr<TestClient> client;
    std::int32_t firstStep = 0;
    std::uint8_t slot = 0;
    int sent = 0;
    // By step: a peer whose round trip looks long (as a stalled server's does) is also
    // sent unreliable copies of the input relayed to it, and a copy is the same record.
    std::set<std::int32_t> relayed;
    int refusedAsOld = 0;

    void SendNext()
    {
        client->Send(InputSync{{}, {firstStep + sent, slot, std::uint16_t(sent)}});
        ++sent;
    }
};

// This blocks until the program ends, so it suits only command lines on which the server stops by
// itself.
ProcessResult RunServer(const std::vector<std::string>& arguments)
{
    return RunProgram(KESTREL_SERVER_PROGRAM, arguments, std::chrono::seconds(60));
}

} // namespace

TEST(ServerPingProbe, AProbeIsEchoedUnchangedAndAnythingElseIsNot)
{
    ServerProcess server;
    UdpSocket socket(server.UdpPort());
    auto question = PingProbe::Make(0x0102030405060708);
    socket.Send(question);
    auto answer = socket.Receive(TestClient::WAIT);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::vector<std::uint8_t>(question.begin(), question.end()));

    // Not probes: the wrong size or the wrong magic. Only the probe after them is answered.
    std::vector<std::uint8_t> longer(question.begin(), question.end());
    longer.push_back(0);
    socket.Send(longer);
    auto wrongMagic = question;
    wrongMagic[0] = 'X';
    socket.Send(wrongMagic);
    auto next = PingProbe::Make(42);
    socket.Send(next);
    answer = socket.Receive(TestClient::WAIT);
    ASSERT_TRUE(answer);
    // An echo of either wrong datagram would have been read first, so token 42 shows that both
    // went unanswered.
    EXPECT_EQ(PingProbe::TokenOf(*answer), 42u);

    // ENet clients on the same port are unaffected.
    EnetTestClient client(server.UdpPort());
    EXPECT_GT(client.Introduce("Ann"), 0);
}

TEST(ServerPingProbe, ProbesFromOneAddressAreRateLimited)
{
    ServerProcess server;
    UdpSocket socket(server.UdpPort());
    constexpr int SENT = 40;
    for (int i = 0; i < SENT; ++i) {
        socket.Send(PingProbe::Make(std::uint64_t(i)));
    }
    int answered = 0;
    // Half a second without an answer ends the count, so the loop needs no fixed number of
    // replies.
    while (auto answer = socket.Receive(std::chrono::milliseconds(500))) {
        EXPECT_EQ(answer->size(), PingProbe::SIZE);
        ++answered;
    }
    // The lower bound keeps a server that answers nothing from passing. The upper one asks that
    // fewer than 20 of the 40 probes come back.
    EXPECT_GE(answered, 1);
    EXPECT_LT(answered, SENT / 2);
}

TEST_P(ServerRobustness, MalformedMessagesAreCountedAndAPersistentOffenderDisconnected)
{
    Restart({"--max-bad-messages", "3", "--counters-interval", "1"});
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = ann->CreateRoom();
    bob->JoinRoom(room.roomID);
    ann->Expect<SpectatorJoined>();
    // These are three different faults: a lone byte 200, a CreateRoom cut short after one byte,
    // and a ConfirmedConnection, which is well formed but goes from server to client.
    bob->SendBytes({200});
    bob->SendBytes({ID::CreateRoom, 9});
    bob->SendBytes(ConfirmedConnection{{}, 1, 1}.Encode());
    // Three bad messages only reach the limit of 3. The truncated TryJoinRoom below is the fourth
    // and goes beyond it.
    bob->ExpectNothingPending(); // still served
    bob->SendBytes({ID::TryJoinRoom, 1});
    EXPECT_TRUE(bob->WaitClosed(TestClient::WAIT));
    EXPECT_EQ(ann->Expect<SpectatorLeft>().numSpectators, 1);
    EXPECT_TRUE(OutputShows("disconnected: too many bad messages"));
    // The count includes the message that ended the connection. The counters are printed at
    // intervals, so the line may come a moment later.
    EXPECT_TRUE(OutputShows("(bad 4)"));
}

TEST_P(ServerRobustness, OversizedMessagesAreDropped)
{
    Restart({"--max-bad-messages", "1"});
    auto ann = Introduced("Ann");
    std::vector<std::uint8_t> oversized(5000, 0);
    // A valid id leaves the size of 5000 bytes as the fault to be noticed.
    oversized[0] = ID::HeartBeat;
    ann->SendBytes(oversized);
    // With a limit of 1, the first oversized message is dropped and the client still served, while
    // the second closes the connection.
    ann->ExpectNothingPending();
    ann->SendBytes(oversized);
    EXPECT_TRUE(ann->WaitClosed(TestClient::WAIT));
}

TEST_P(ServerRobustness, AClientOverTheMessageRateIsCutOff)
{
    Restart({"--message-rate", "5", "--max-bad-messages", "3"});
    auto ann = Introduced("Ann");
    for (int i = 0; i < 30; ++i) {
        ann->Send(HeartBeat{{}, i, 0});
    }
    int replies = 0;
    // ReceiveBytes gives nothing both on a timeout and on a closed connection, so the WaitClosed
    // after the loop tells which of them ended it.
    while (ann->ReceiveBytes(TestClient::WAIT)) {
        ++replies;
    }
    EXPECT_TRUE(ann->WaitClosed(TestClient::WAIT));
    // A burst of twice the rate, less the NewConnection.
    EXPECT_LE(replies, 10);
}

TEST_P(ServerRobustness, ClientsAndRoomsBeyondTheLimitsAreRefused)
{
    Restart({"--max-clients", "2", "--max-rooms", "1"});
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    EXPECT_TRUE(NewClientIsRefused());
    EXPECT_TRUE(OutputShows("refused: the server is full"));
    ann->CreateRoom();
    Kestrel::CreateRoom create{{}, "Second", "sf2", 60, 2, 0};
    bob->Send(create);
    EXPECT_EQ(bob->Expect<JoinRoomFailed>().roomID, -1);
}

TEST_P(ServerRobustness, EveryConnectionAndRoomEventIsLogged)
{
    // Introduced waits for the confirmation, so Ann is client 1 and Bob client 2 in every run, and
    // the log lines below can name them.
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = ann->CreateRoom("mslug");
    bob->JoinRoom(room.roomID);
    bob->TakeSlot(0);
    bob->SendBare(ID::SpectateGame);
    bob->SendBare(ID::LeaveGame);
    ann->SendBare(ID::LeaveGame);
    bob->Close();
    // Each text is searched for in the whole output so far, so the order of the lines is not
    // checked. It could not be in full, as Ann's and Bob's leaves travel over separate
    // connections.
    for (const char* event : {"opened (", "is client 1 \"Ann\"", "(mslug, 2 players) created by client 1 \"Ann\"",
             "client 2 \"Bob\" joined room 1", "client 2 \"Bob\" took slot 0 of room 1",
             "client 2 \"Bob\" gave up slot 0 of room 1", "client 2 \"Bob\" left room 1", "room 1 removed",
             "client 2 \"Bob\" disconnected"}) {
        EXPECT_TRUE(OutputShows(event)) << event;
    }
}

TEST_P(ServerRobustness, ShutdownClosesEveryConnection)
{
    Restart({"--counters-interval", "1"});
    auto ann = Introduced("Ann");
    ann->CreateRoom();
    // In came NewConnection and CreateRoom, out went ConfirmedConnection and JoinRoomSuccess. One
    // more message before the stop would change this line and fail the test.
    EXPECT_TRUE(OutputShows("counters: clients 1, rooms 1, messages in 2, out 2, dropped 0 (bad 0)"));
    m_server->Stop();
    EXPECT_TRUE(ann->WaitClosed(TestClient::WAIT));
    auto output = m_server->Output();
    EXPECT_NE(output.find("stopping"), std::string::npos);
    EXPECT_NE(output.find("closing 1 connections"), std::string::npos);
}

TEST(ServerTls, WebSocketOverTlsWithTheGivenCertificate)
{
    TempFolder folder;
    auto key = (folder.Path() / "key.pem").string();
    auto certificate = (folder.Path() / "cert.pem").string();
    auto made = RunProgram("/usr/bin/openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", certificate, "-days", "1", "-subj",
        "/CN=localhost"});
    ASSERT_EQ(made.status, 0) << made.err;
    ServerProcess server({{"--cert", certificate, "--key", key}});
    SecureWebSocketTestClient ann(server.WebSocketPort());
    EXPECT_GT(ann.Introduce("Ann"), 0);
    EXPECT_TRUE(OutputShows(server, "(wss 127.0.0.1:"));

    // Each names the file and why it cannot be used.
    struct Case {
        std::string certificate;
        std::string key;
        std::string says;
    };
    const Case cases[] = {
        {key + ".none", key, "cannot use the certificate " + key + ".none: No such file or directory"},
        {key, key, "cannot use the certificate " + key + ": no start line"},
        {certificate, certificate, "cannot use the key " + certificate + ": "},
    };
    for (const Case& c : cases) {
        auto result = RunServer({"--udp-port", "0", "--ws-port", "0", "--cert", c.certificate, "--key", c.key});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("asio.ssl error"), std::string::npos) << result.err;
    }
}

TEST(ServerProgram, HelpAndBadCommandLines)
{
    auto help = RunServer({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kestrel-server"), std::string::npos);
    auto version = RunServer({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kestrel-server 0.", 0), 0u) << version.out;
    for (const auto& bad : std::vector<std::vector<std::string>>{{"--udp-port", "x"}, {"--bogus"}, {"--bind", "a.b"}}) {
        auto result = RunServer(bad);
        EXPECT_EQ(result.status, 2) << bad[0];
        EXPECT_NE(result.err.find("kestrel-server: "), std::string::npos) << result.err;
    }
}

TEST(ServerProgram, APortInUseIsAClearErrorAtStart)
{
    ServerProcess server;
    // The other port is 0, which lets the system pick a free one, so only the port under test can
    // clash.
    auto udp = RunServer({"--bind", "127.0.0.1", "--udp-port", std::to_string(server.UdpPort()), "--ws-port", "0"});
    EXPECT_EQ(udp.status, 1);
    EXPECT_NE(udp.err.find("cannot listen on udp port"), std::string::npos) << udp.err;
    auto ws = RunServer({"--bind", "127.0.0.1", "--udp-port", "0", "--ws-port", std::to_string(server.WebSocketPort())});
    EXPECT_EQ(ws.status, 1);
    EXPECT_NE(ws.err.find("cannot listen on ws port"), std::string::npos) << ws.err;
}

TEST(ServerProgram, SigintStopsItCleanlyToo)
{
    ChildProcess server(KESTREL_SERVER_PROGRAM, {"--bind", "127.0.0.1", "--udp-port", "0", "--ws-port", "0"});
    // Without this wait the signal could arrive before the server is running.
    ASSERT_FALSE(server.WaitForLine("kestrel-server: listening on udp", std::chrono::seconds(60)).empty());
    ::kill(server.Pid(), SIGINT);
    EXPECT_FALSE(server.WaitForLine("counters:", std::chrono::seconds(60)).empty()) << server.Output();
    EXPECT_NE(server.Output().find("stopping"), std::string::npos);
}

// A server that falls behind (here held to one core and stopped for 3 s while its
// clients go on sending) takes the backlog at once when it catches up: at the rate it
// comes in, that would be a flood, but counted by when it was sent it is not.
TEST(ServerUnderLoad, AServerHeldToOneCoreThatFallsBehindDisconnectsNoHonestClient)
{
    // A rate just over the players' 60 a second, so that a backlog of more than 2 s
    // counted as it is handled would be over it.
    ServerProcess server({{"--message-rate", "70"}}, OneCpu());
    constexpr int ROOMS = 8;
    std::vector<HonestPlayer> players(2 * ROOMS);
    for (int room = 0; room < ROOMS; ++room) {
        HonestPlayer& first = players[std::size_t(2 * room)];
        HonestPlayer& second = players[std::size_t(2 * room + 1)];
        for (HonestPlayer* player : {&first, &second}) {
            player->client = std::make_unique<EnetTestClient>(server.UdpPort());
            player->client->Introduce(std::string("Player") + char('A' + (player - players.data())));
        }
        JoinRoomSuccess joined = SeatPair(*first.client, *second.client);
        second.slot = 1;
        for (HonestPlayer* player : {&first, &second}) {
            player->client->ExpectNothingPending();
            player->firstStep = RoomStep(joined) + 4;
        }
    }
    auto play = [&](std::chrono::milliseconds time) {
        auto next = std::chrono::steady_clock::now();
        for (auto end = next + time; next < end; next += std::chrono::microseconds(1'000'000 / 60)) {
            std::this_thread::sleep_until(next);
            for (HonestPlayer& player : players) {
                player.SendNext();
            }
        }
    };
    play(std::chrono::milliseconds(1000));
    {
        ASSERT_EQ(::kill(server.Pid(), SIGSTOP), 0);
        // Let go whatever the test's outcome.
        std::shared_ptr<void> resume(nullptr, [&](void*) { ::kill(server.Pid(), SIGCONT); });
        play(std::chrono::milliseconds(3000));
    }
    play(std::chrono::milliseconds(1000));

    // Everything the server sent a player before it answered a room-list query now; once
    // every player's query is answered, the server has handled all their input.
    auto takeMessages = [](HonestPlayer& player, std::size_t i) {
        player.client->SendBare(ID::QueryRoomList);
        for (;;) {
            AnyMessage message = player.client->Next();
            if (auto* input = std::get_if<InputSync>(&message)) {
                EXPECT_NE(input->input.slot, player.slot);
                player.relayed.insert(input->input.step);
            } else if (IdOf(message) == ID::ErrorGameOldData) {
                ++player.refusedAsOld;
            } else {
                ASSERT_EQ(IdOf(message), ID::RoomDefinition) << "player " << i;
                return;
            }
        }
    };
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            takeMessages(players[i], i);
        }
    }
    // Each input reached the other player, or came back refused as too old to be of use
    // (what waited longer than the server keeps input for): nothing is lost.
    for (std::size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(int(players[i].relayed.size()) + players[i ^ 1].refusedAsOld, players[i ^ 1].sent) << "player " << i;
        EXPECT_GT(players[i].relayed.size(), 60u) << "player " << i << ": the second after the server caught up";
    }
    EXPECT_EQ(server.Output().find("over the rate"), std::string::npos) << server.Output();
}

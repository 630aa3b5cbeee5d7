/*
 * Runs the client's transports and its server manager against a real server process, over reliable
 * UDP and over WebSocket. Tests of the manager start from ConnectAndGreet, which ends once the
 * server has given a client ID, and wait with RunUntil, because the manager hands messages to the
 * main thread as frames run. Tests of a bare transport record its callbacks in a CommsRecorder and
 * wait with Await, without frames. The restore-frame test has one client of each sort, so its
 * waits differ by whose messages are due. The TLS test stands outside the fixture and starts its
 * own server.
 */
#include "net/ClockTicks.h"
#include "net/CommsReliableUdp.h"
#include "net/CommsWebsocket.h"
#include "net/ID.h"
#include "net/messages/BareMessage.h"
#include "net/messages/ConfirmedConnection.h"
#include "net/messages/CreateRoom.h"
#include "net/messages/HeartBeatReply.h"
#include "net/messages/InputSync.h"
#include "net/messages/JoinRoomFailed.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/LaunchDataSync.h"
#include "net/messages/NewConnection.h"
#include "net/messages/RestoreFrame.h"
#include "net/messages/TryJoinRoom.h"
#include "net/messages/TryTakeSlot.h"
#include "tests/net/Await.h"
#include "tests/net/CommsRecorder.h"
#include "tests/net/ManagerFixture.h"
#include "tests/net/TestCertificate.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

using Kestrel::ClockTicks;
using Kestrel::ID;
using Kestrel::ServerType;
using KestrelTest::Await;
using KestrelTest::CommsRecorder;

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Kind { ReliableUdp, Websocket };

Bytes Greeting(const std::string& name, std::int32_t apiKey = ID::APIKey)
{
    Kestrel::NewConnection greeting;
    greeting.apiKey = apiKey;
    greeting.playerName = name;
    return greeting.Encode();
}

std::string AddressOf(const KestrelTest::ServerProcess& server, Kind kind)
{
    return kind == Kind::ReliableUdp ? "127.0.0.1:" + std::to_string(server.UdpPort())
                                     : "ws://127.0.0.1:" + std::to_string(server.WebSocketPort()) + "/";
}

// Gives a transport with no manager around it, so that a test sees the transport's own callbacks.
// UDP takes host and port apart, WebSocket a whole URL.
std::unique_ptr<Kestrel::CommsBase> TransportTo(const KestrelTest::ServerProcess& server, Kind kind)
{
    if (kind == Kind::ReliableUdp) {
        return std::make_unique<Kestrel::CommsReliableUdp>("127.0.0.1", server.UdpPort());
    }
    return std::make_unique<Kestrel::CommsWebsocket>(AddressOf(server, kind));
}

template <class Message>
std::vector<Message> All(const std::vector<Bytes>& messages)
{
    // Keeps the order of arrival, on which the tests that compare by index rely.
    std::vector<Message> found;
    for (const Bytes& bytes : messages) {
        if (!bytes.empty() && bytes[0] == Message::MESSAGE_ID) {
            found.push_back(*Message::FromBytes(bytes));
        }
    }
    return found;
}

std::size_t CountOf(const std::vector<Bytes>& messages, std::uint8_t id)
{
    return std::count_if(messages.begin(), messages.end(), [id](const Bytes& bytes) { return bytes[0] == id; });
}

// A kestrel-server of the build on free loopback ports, and the manager connecting to it.
class RealServer : public KestrelTest::ManagerFixture, public testing::WithParamInterface<Kind> {
protected:
    ServerType Type() const { return GetParam() == Kind::ReliableUdp ? ServerType::ReliableUdp : ServerType::Websockets; }

    // Listeners are attached before connecting so that the opening is logged as well. The greeting
    // waits for the connection because a transport drops what is sent before it opens. A client ID
    // of 0 or more means that the confirmation has been handled.
    void ConnectAndGreet(const std::string& name)
    {
        Log().AttachAll(Manager());
        Manager().Connect(AddressOf(server, GetParam()), Type());
        ASSERT_TRUE(RunUntil([&] { return Manager().IsConnected(); })) << server.Output();
        Manager().SendMessage(Greeting(name));
        ASSERT_TRUE(RunUntil([&] { return Manager().ClientID() >= 0; })) << server.Output();
    }

    std::vector<Bytes>& Received() { return Log().messages; }

    // A member of the derived class, so it starts after the fixture's host and scene are up and is
    // gone before they are taken down.
    KestrelTest::ServerProcess server;
};

std::string KindName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::ReliableUdp ? "ReliableUdp" : "Websocket";
}

} // namespace

TEST_P(RealServer, OpensAndTheServerConfirmsTheGreeting)
{
    ConnectAndGreet("Ann");
    // The whole list is compared, which also rules out a second opening or a stray message ahead
    // of the confirmation.
    EXPECT_EQ(Log().events, (std::vector<std::string>{"opened", "message 1"}));
    for (std::thread::id thread : Log().threads) {
        EXPECT_EQ(thread, std::this_thread::get_id()) << "handed over to the main thread";
    }
    EXPECT_EQ(Kestrel::ConfirmedConnection::FromBytes(Received().front())->clientID, Manager().ClientID());
}

TEST_P(RealServer, HeartbeatsMeasureTheRoundTripAndTheServersClock)
{
    ConnectAndGreet("Ann");
    constexpr auto QUARTER_SECOND = std::chrono::milliseconds(250);
    // A frame counts as a quarter of a second here, while RunUntil sleeps only a millisecond
    // between frames, so the host's time runs well ahead of real time.
    ASSERT_TRUE(RunUntil([&] { return CountOf(Received(), ID::HeartBeatReply) >= 3; }, std::chrono::seconds(30), QUARTER_SECOND))
        << server.Output();
    // Read after the replies have come, so no echoed timestamp may be later than this.
    std::int64_t now = ClockTicks::UtcNow();
    for (const Kestrel::HeartBeatReply& reply : All<Kestrel::HeartBeatReply>(Received())) {
        EXPECT_LE(reply.clientTimestamp, now) << "the client's own timestamp, echoed";
        EXPECT_GT(reply.clientTimestamp, now - 60 * ClockTicks::PER_SECOND);
    }
    EXPECT_GE(Manager().LastPing(), 0);
    EXPECT_LT(Manager().LastPing(), 1000);
    EXPECT_GE(Manager().AveragePing(), 0);
    EXPECT_LT(Manager().AveragePing(), 80) << "loopback replies pulled the opening 80 down";
    EXPECT_LE(std::abs(now - Manager().GetLastServerUpdate()), 10 * ClockTicks::PER_SECOND);
    // The server reads this machine's clock, so the offset from the best round trip is
    // within that round trip of nothing.
    std::int64_t offset = Manager().ServerToLocalTime(0) - ClockTicks::UNIX_EPOCH;
    EXPECT_LT(std::abs(offset), 100 * ClockTicks::PER_MILLISECOND) << offset / ClockTicks::PER_MILLISECOND << " ms";
}

TEST_P(RealServer, MessagesReceivedOnTheNetworkThreadReachTheMainThreadInOrder)
{
    ConnectAndGreet("Ann");
    constexpr int ASKED = 60;
    for (int i = 0; i < ASKED; ++i) {
        Kestrel::TryJoinRoom ask;
        // No such rooms exist, so each request is refused. The refusal repeats the ID, which makes
        // 1000 to 1059 serve as sequence numbers.
        ask.roomID = 1000 + i;
        Manager().SendMessage(ask.Encode());
    }
    // Waiting for the exact number also keeps the indexing below within bounds.
    ASSERT_TRUE(RunUntil([&] { return CountOf(Received(), ID::JoinRoomFailed) == ASKED; })) << server.Output();
    std::vector<Kestrel::JoinRoomFailed> answers = All<Kestrel::JoinRoomFailed>(Received());
    for (int i = 0; i < ASKED; ++i) {
        EXPECT_EQ(answers[i].roomID, 1000 + i);
    }
    for (std::thread::id thread : Log().threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST_P(RealServer, AServerThatGoesAwayClosesTheConnection)
{
    ConnectAndGreet("Ann");
    server.Stop();
    // The limit is long because over UDP a server that has gone can stay unnoticed until the peer
    // times out.
    ASSERT_TRUE(RunUntil([&] { return Log().Has("CONNECTION_LOST"); }, std::chrono::seconds(60)));
    // The loss is reported twice, on the event bus and through the manager's own close callback;
    // both are checked.
    EXPECT_TRUE(Log().Has("closed"));
    EXPECT_EQ(Manager().GetServerState(), Kestrel::ServerState::Disconnected);
}

namespace {

// Holds a loopback port without listening on it, so that no server started by a test
// running beside this one can take it up while an attempt is made on it.
class HeldPort {
public:
    HeldPort(int type, std::uint16_t port) : m_socket(::socket(AF_INET, type, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With this option a TCP port can be bound again while connections of the stopped server
        // still linger on it.
        int yes = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Only noted here, since a gtest ASSERT cannot be used in a constructor; the test asserts
        // IsHeld itself.
        m_held = ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // A copy would close the same socket a second time.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    ~HeldPort() { ::close(m_socket); }
    bool IsHeld() const { return m_held; }

private:
    int m_socket;
    bool m_held = false;
};

} // namespace

TEST_P(RealServer, AnAttemptWhereNothingListensEndsInOnCloseOverUdpAndInAnErrorThenTheCloseOverWebsocket)
{
    // The server has to let go of its ports before they can be held. A TCP socket that is bound
    // but not listening has connections refused, while a bound UDP socket takes in datagrams and
    // never answers, so the UDP attempt ends only by timing out.
    server.Stop();
    HeldPort udp(SOCK_DGRAM, server.UdpPort());
    HeldPort tcp(SOCK_STREAM, server.WebSocketPort());
    ASSERT_TRUE(udp.IsHeld() && tcp.IsHeld());
    // Declared before the transport and so destroyed after it; the recorder outlives whatever may
    // still call it.
    CommsRecorder recorder;
    auto transport = TransportTo(server, GetParam());
    recorder.Listen(*transport);
    transport->Connect();
    ASSERT_TRUE(Await([&] { return recorder.closes == 1; }, std::chrono::seconds(60)));
    std::vector<std::string> events = recorder.Events();
    if (GetParam() == Kind::ReliableUdp) {
        EXPECT_EQ(events, std::vector<std::string>{"close"});
    } else {
        ASSERT_EQ(events.size(), 2u);
        // Only the start is compared, as the rest of the text depends on the failure.
        EXPECT_EQ(events[0].rfind("error: ", 0), 0u) << events[0];
        EXPECT_EQ(events[1], "close");
    }
}

TEST_P(RealServer, SendsBeforeTheOpenAreDroppedWithoutAReport)
{
    CommsRecorder recorder;
    auto transport = TransportTo(server, GetParam());
    recorder.Listen(*transport);
    // Had it gone out, the server would refuse this client's build first.
    transport->SendMessage(Greeting("Ann", ID::APIKey + 1));
    transport->Connect();
    transport->SendMessage(Greeting("Ann", ID::APIKey + 1));
    ASSERT_TRUE(Await([&] { return recorder.opens == 1; })) << server.Output();
    transport->SendMessage(Greeting("Bob"));
    ASSERT_TRUE(Await([&] { return recorder.MessageCount() >= 1; })) << server.Output();
    // Being confirmed first shows that neither of the earlier greetings reached the server.
    EXPECT_EQ(recorder.Messages().front()[0], ID::ConfirmedConnection);
    // No error entry stands in the list: a dropped send leaves no trace in the callbacks.
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"open", "message"}));
}

TEST_P(RealServer, ARestoreFrameSentFromAWorkerWhileTheMainThreadSendsInputArrivesWhole)
{
    // Ann hosts a room and plays in slot 0.
    ConnectAndGreet("Ann");
    Kestrel::CreateRoom create;
    create.roomName = "Room";
    create.romName = "demo";
    create.maxPlayers = 2;
    Manager().SendMessage(create.Encode());
    // The server picks the room's ID, so the answer is needed before Bob can be told where to
    // join.
    ASSERT_TRUE(RunUntil([&] { return CountOf(Received(), ID::JoinRoomSuccess) == 1; })) << server.Output();
    Kestrel::JoinRoomSuccess room = All<Kestrel::JoinRoomSuccess>(Received()).front();
    Kestrel::TryTakeSlot take;
    take.slotIndex = 0;
    Manager().SendMessage(take.Encode());
    Manager().SendMessage(ID::LaunchDataReady);
    ASSERT_TRUE(RunUntil([&] { return CountOf(Received(), ID::SpectatorToPlayer) == 1; })) << server.Output();

    // Bob joins and asks for the room's state, which the server asks Ann for.
    CommsRecorder bob;
    auto transport = TransportTo(server, GetParam());
    bob.Listen(*transport);
    transport->Connect();
    ASSERT_TRUE(Await([&] { return bob.opens == 1; }));
    transport->SendMessage(Greeting("Bob"));
    ASSERT_TRUE(Await([&] { return bob.MessageCount() == 1; }));
    Kestrel::TryJoinRoom join;
    join.roomID = room.roomID;
    transport->SendMessage(join.Encode());
    // The first message was the confirmation, so the second is the answer to his join.
    ASSERT_TRUE(Await([&] { return bob.MessageCount() == 2; }));
    transport->SendMessage(Bytes{ID::RequestLaunchData});
    // This request goes to Ann, so frames have to run for it to be seen; Await would not run them.
    ASSERT_TRUE(RunUntil([&] { return CountOf(Received(), ID::RequestRestoreFrame) == 1; })) << server.Output();

    // Ann's worker sends the restore frame while her main thread sends input.
    // Half a second ahead of the room's clock: a step of 0 would mean "no saved state".
    auto sinceStart = static_cast<double>(ClockTicks::UtcNow() - Manager().ServerToLocalTime(room.roomStartTime));
    // Ticks become seconds and then steps at 60 a second: two seconds after the start gives 120 +
    // 30 = 150.
    auto step = static_cast<std::int32_t>(sinceStart / ClockTicks::PER_SECOND * 60) + 30;
    Kestrel::RestoreFrame restore;
    restore.step = step;
    // At 307,200 bytes it is far too big for one UDP datagram, so it travels in fragments between
    // which input could fall. The random contents make a misplaced piece show.
    restore.data.resize(300 * 1024);
    std::mt19937 random(7);
    for (std::uint8_t& byte : restore.data) {
        byte = static_cast<std::uint8_t>(random());
    }
    constexpr int INPUTS = 100;
    // The worker holds `restore` by reference, so it must not be changed before the join.
    std::thread worker([&] { Manager().SendMessage(restore.Encode()); });
    for (int i = 0; i < INPUTS; ++i) {
        Kestrel::InputSync input;
        input.input.step = step + i;
        input.input.slot = 0;
        // The input value doubles as a sequence number for the order check at the end.
        input.input.input = static_cast<std::uint16_t>(i);
        Manager().SendMessage(input.Encode());
    }
    // Joined ahead of the assertion below: a failed ASSERT returns at once, and destroying a
    // thread that is still joinable ends the program.
    worker.join();

    ASSERT_TRUE(Await([&] {
        // Fetched once, so that both counts describe the same moment.
        auto messages = bob.Messages();
        return CountOf(messages, ID::LaunchDataSync) == 1 && CountOf(messages, ID::InputSync) == INPUTS;
    }, std::chrono::seconds(60))) << server.Output();
    Kestrel::LaunchDataSync launch = All<Kestrel::LaunchDataSync>(bob.Messages()).front();
    EXPECT_EQ(launch.restoreStep, step);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both arrays.
    EXPECT_TRUE(launch.restoreData == restore.data) << "the restore frame arrived cut or mixed";
    std::vector<Kestrel::InputSync> relayed = All<Kestrel::InputSync>(bob.Messages());
    for (int i = 0; i < INPUTS; ++i) {
        EXPECT_EQ(relayed[i].input.input, i) << "in order";
        // The wire carries only the low bits of a step, so both sides are masked before they are
        // compared.
        EXPECT_EQ(relayed[i].input.step & Kestrel::InputData::WIRE_STEP_MASK, (step + i) & Kestrel::InputData::WIRE_STEP_MASK);
    }
    transport->Close();
}

INSTANTIATE_TEST_SUITE_P(Both, RealServer, testing::Values(Kind::ReliableUdp, Kind::Websocket), KindName);

TEST(RealServerTls, TheManagerConnectsOverWssWithACertificateTheStoreTrusts)
{
    KestrelTest::TempFolder folder;
    KestrelTest::TestCertificate certificate = KestrelTest::TestCertificate::Make();
    std::filesystem::path chain = folder.Path() / "chain.pem";
    std::filesystem::path key = folder.Path() / "key.pem";
    // The temporary stream is closed at the end of the statement, so both files are complete
    // before the server starts and reads them.
    std::ofstream(chain) << certificate.certificatePem;
    std::ofstream(key) << certificate.keyPem;
    KestrelTest::ServerProcess server({{"--cert", chain.string(), "--key", key.string()}});
    ::setenv("SSL_CERT_FILE", chain.c_str(), 1);
    // SSL_CERT_FILE was set after the server started, so the server did not inherit it, and before
    // the client connects, so that the client's trust store can pick up the test certificate.
    CommsRecorder recorder;
    // The certificate is checked against the host name in the URL, so this must be a name that the
    // certificate covers.
    Kestrel::CommsWebsocket transport("wss://localhost:" + std::to_string(server.WebSocketPort()) + "/");
    recorder.Listen(transport);
    transport.Connect();
    ASSERT_TRUE(Await([&] { return recorder.opens == 1; })) << server.Output();
    transport.SendMessage(Greeting("Ann"));
    ASSERT_TRUE(Await([&] { return recorder.MessageCount() == 1; })) << server.Output();
    EXPECT_EQ(recorder.Messages().front()[0], ID::ConfirmedConnection);
    ::unsetenv("SSL_CERT_FILE");
}

#include "net/CommsReliableUdp.h"
#include "net/CommsWebsocket.h"
#include "net/ID.h"
#include "tests/engine/UdpEchoPeer.h"
#include "tests/net/Await.h"
#include "tests/net/CommsRecorder.h"
#include "tests/net/EnetTestPeer.h"
#include "tests/net/TestCertificate.h"
#include "tests/net/WebsocketTestPeer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

using KestrelTest::Await;
using KestrelTest::CommsRecorder;

namespace {

using Bytes = std::vector<std::uint8_t>;

// About the size of a compressed saved state that a restore frame carries.
constexpr std::size_t RESTORE_FRAME_SIZE = 300 * 1024;

// The content depends on position and size, so a message that was cut, mixed or swapped with one
// of another size does not compare equal. For a size of 3 the bytes are the ID, 1 * 7 + 3 = 10 and
// 2 * 7 + 3 = 17. The size must be at least 1, for the ID.
Bytes Message(std::uint8_t id, std::size_t size)
{
    Bytes bytes(size);
    bytes[0] = id;
    for (std::size_t i = 1; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + size);
    }
    return bytes;
}

// Port 0 lets the system pick a free port. The acceptor closes on return, so nothing listens there
// afterwards, provided no other program takes the port in the meantime.
std::uint16_t FreeTcpPort()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// Uses the same idea: the peer is destroyed on return and leaves its port without a listener.
std::uint16_t FreeUdpPort()
{
    KestrelTest::UdpEchoPeer closed;
    return closed.Port();
}

enum class Kind { ReliableUdp, Websocket };

// A peer of either kind and the transport that talks to it.
class TransportTest : public testing::TestWithParam<Kind> {
protected:
    // Exactly one of the two peers is created. The other pointer stays null, and the helpers below
    // choose the kind by testing m_enet.
    void SetUp() override
    {
        if (GetParam() == Kind::ReliableUdp) {
            m_enet = std::make_unique<KestrelTest::EnetTestPeer>();
        } else {
            m_websocket = std::make_unique<KestrelTest::WebsocketTestPeer>();
        }
    }

    // Returns a transport that is neither connected nor listened to. The caller attaches its
    // recorder before Connect, or it could miss an open reported from the other thread.
    std::unique_ptr<Kestrel::CommsBase> MakeTransport() const
    {
        if (m_enet) {
            return std::make_unique<Kestrel::CommsReliableUdp>("127.0.0.1", m_enet->Port());
        }
        return std::make_unique<Kestrel::CommsWebsocket>(m_websocket->Url());
    }

    void PeerSends(Bytes message)
    {
        m_enet ? m_enet->Send(std::move(message)) : m_websocket->Send(std::move(message));
    }

    void PeerCloses() { m_enet ? m_enet->DisconnectClients() : m_websocket->CloseClients(); }

    const KestrelTest::PeerLog& PeerReceived() const { return m_enet ? m_enet->received : m_websocket->received; }

    int PeerConnects() const { return m_enet ? m_enet->connects.load() : m_websocket->connects.load(); }

    // A transport of the fixture's kind, connected, with the recorder listening.
    void Open()
    {
        transport = MakeTransport();
        recorder.Listen(*transport);
        transport->Connect();
        // Waits for both sides, because the peer can send only to connections it has seen open. It
        // expects the peer's first connection, so a test calls Open once.
        ASSERT_TRUE(Await([&] { return recorder.opens == 1 && PeerConnects() == 1; }));
    }

    std::unique_ptr<KestrelTest::EnetTestPeer> m_enet;
    std::unique_ptr<KestrelTest::WebsocketTestPeer> m_websocket;
    CommsRecorder recorder;
    // Declared last so that it is destroyed first, while the recorder and the peer it uses still
    // exist.
    std::unique_ptr<Kestrel::CommsBase> transport;
};

} // namespace

TEST_P(TransportTest, MessagesTravelBothWaysWholeAndInOrderAndArriveOnTheTransportsThread)
{
    Open();
    transport->SendMessage(Message(Kestrel::ID::QueryRoomList, 1));
    transport->SendMessage(Message(Kestrel::ID::CreateRoom, 40));
    ASSERT_TRUE(Await([&] { return PeerReceived().Count() == 2; }));
    EXPECT_EQ(PeerReceived().Messages(), (std::vector{Message(Kestrel::ID::QueryRoomList, 1), Message(Kestrel::ID::CreateRoom, 40)}));

    std::vector<Bytes> sent;
    // Fifty messages of different sizes sent without a pause, so joined, split or reordered ones
    // would show in the comparison.
    for (std::size_t size = 1; size <= 50; ++size) {
        sent.push_back(Message(Kestrel::ID::InputSync, size));
        PeerSends(sent.back());
    }
    ASSERT_TRUE(Await([&] { return recorder.MessageCount() == sent.size(); }));
    EXPECT_EQ(recorder.Messages(), sent);
    EXPECT_NE(recorder.LastThread(), std::this_thread::get_id());
    EXPECT_EQ(recorder.errors, 0);
}

TEST_P(TransportTest, SendsBeforeTheOpenAreDroppedWithoutAReport)
{
    transport = MakeTransport();
    recorder.Listen(*transport);
    transport->SendMessage(Message(Kestrel::ID::LeaveGame, 1));
    transport->Connect();
    transport->SendMessage(Message(Kestrel::ID::SpectateGame, 1));
    transport->SendUnreliable(Message(Kestrel::ID::SpectateGame, 1));
    ASSERT_TRUE(Await([&] { return recorder.opens == 1; }));
    transport->SendMessage(Message(Kestrel::ID::QueryRoomList, 1));
    ASSERT_TRUE(Await([&] { return PeerReceived().Count() >= 1; }));
    // The messages sent earlier have other IDs, so one that had been kept would stand here in
    // place of QueryRoomList.
    EXPECT_EQ(PeerReceived().Messages().front(), Message(Kestrel::ID::QueryRoomList, 1)) << "nothing was kept for later";
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"open"});
}

TEST_P(TransportTest, AClosedConnectionReportsOnCloseOnceWhicheverSideClosesIt)
{
    for (bool serverCloses : {true, false}) {
        // Each pass has its own recorder, since the events are compared as a whole, but the peer
        // is shared and its count of connections keeps growing.
        CommsRecorder closing;
        auto connection = MakeTransport();
        closing.Listen(*connection);
        int peerConnects = PeerConnects();
        connection->Connect();
        // As in Open(): the client can see the connection open before the peer does, and
        // the peer closes only the connections it has seen open.
        ASSERT_TRUE(Await([&] { return closing.opens == 1 && PeerConnects() == peerConnects + 1; }));
        serverCloses ? PeerCloses() : connection->Close();
        ASSERT_TRUE(Await([&] { return closing.closes == 1; })) << (serverCloses ? "server" : "client");
        // A send after the close and the destruction of the transport must add no event, so the
        // list is compared only after both.
        connection->SendMessage(Message(Kestrel::ID::QueryRoomList, 1));
        connection.reset();
        EXPECT_EQ(closing.Events(), (std::vector<std::string>{"open", "close"})) << (serverCloses ? "server" : "client");
    }
}

TEST_P(TransportTest, AnEmptyPayloadIsNotHandedUp)
{
    Open();
    PeerSends({});
    // Acts as a marker: it is sent after the empty payload, so once it has arrived alone, the
    // empty one was not handed up. An empty payload has no ID byte to go by.
    PeerSends({Kestrel::ID::NoRoomsFound});
    ASSERT_TRUE(Await([&] { return recorder.MessageCount() == 1; }));
    EXPECT_EQ(recorder.Messages(), std::vector<Bytes>{{Kestrel::ID::NoRoomsFound}});
}

TEST_P(TransportTest, ARestoreFrameSentFromAWorkerWhileTheMainThreadSendsArrivesWhole)
{
    Open();
    Bytes restoreFrame = Message(Kestrel::ID::RestoreFrame, RESTORE_FRAME_SIZE);
    constexpr int SMALL = 300;
    // The frame is 300 KiB, too large for one datagram, so its pieces are under way while the loop
    // below sends small messages on the same transport.
    std::thread worker([&] { transport->SendMessage(restoreFrame); });
    for (int i = 0; i < SMALL; ++i) {
        // Sizes run through 7, 8, 9, 10, 11 and start again, so two neighbours always differ and a
        // swap is noticed.
        transport->SendMessage(Message(Kestrel::ID::InputSync, 7 + static_cast<std::size_t>(i % 5)));
    }
    worker.join();
    // 300 small messages and the restore frame make 301.
    ASSERT_TRUE(Await([&] { return PeerReceived().Count() == SMALL + 1; }, std::chrono::seconds(60)));
    int small = 0;
    for (const Bytes& message : PeerReceived().Messages()) {
        // The restore frame may arrive at any point among the small ones, since two threads were
        // sending. Only its content is checked, while the small ones must keep their order among
        // themselves.
        if (message[0] == Kestrel::ID::RestoreFrame) {
            EXPECT_TRUE(message == restoreFrame) << "the restore frame arrived cut or mixed, " << message.size() << " bytes";
        } else {
            EXPECT_EQ(message, Message(Kestrel::ID::InputSync, 7 + static_cast<std::size_t>(small % 5))) << "in order";
            ++small;
        }
    }
    EXPECT_EQ(small, SMALL);
}

// The function gives each run the name of its transport instead of a number.
INSTANTIATE_TEST_SUITE_P(Both, TransportTest, testing::Values(Kind::ReliableUdp, Kind::Websocket),
                         [](const auto& info) { return info.param == Kind::ReliableUdp ? "ReliableUdp" : "Websocket"; });

TEST(CommsReliableUdp, TheApiKeyIsTheConnectDataAndTheUnreliableSendUsesTheSequencedChannel)
{
    KestrelTest::EnetTestPeer peer;
    CommsRecorder recorder;
    Kestrel::CommsReliableUdp transport("localhost", peer.Port());
    recorder.Listen(transport);
    transport.Connect();
    ASSERT_TRUE(Await([&] { return recorder.opens == 1 && peer.connects == 1; }));
    EXPECT_EQ(peer.connectData.load(), static_cast<std::uint32_t>(Kestrel::ID::APIKey));
    transport.SendMessage(Message(Kestrel::ID::InputSync, 7));
    // Same bytes as the send before it, so the channel is the only thing that tells the two apart.
    transport.SendUnreliable(Message(Kestrel::ID::InputSync, 7));
    ASSERT_TRUE(Await([&] { return peer.received.Count() == 2; }));
    EXPECT_EQ(peer.Channels(), (std::vector<std::uint8_t>{Kestrel::CommsReliableUdp::RELIABLE_CHANNEL,
                                                          Kestrel::CommsReliableUdp::SEQUENCED_CHANNEL}));
}

TEST(CommsReliableUdp, ACopyGoesSeveralTimesOnTheSequencedChannelAndItsFirstLeavesBeforeTheReliableMessage)
{
    KestrelTest::EnetTestPeer peer;
    CommsRecorder recorder;
    Kestrel::CommsReliableUdp transport("localhost", peer.Port());
    recorder.Listen(transport);
    transport.Connect();
    ASSERT_TRUE(Await([&] { return recorder.opens == 1 && peer.connects == 1; }));
    transport.SendCopy(Message(Kestrel::ID::InputSync, 7));
    transport.SendMessage(Message(Kestrel::ID::InputSync, 7));
    constexpr auto COPIES = static_cast<std::size_t>(Kestrel::EnetCopies::COPY_SENDS);
    ASSERT_TRUE(Await([&] { return peer.received.Count() == COPIES + 1; }));
    std::vector<std::uint8_t> channels = peer.Channels();
    EXPECT_EQ(std::count(channels.begin(), channels.end(), Kestrel::CommsReliableUdp::SEQUENCED_CHANNEL), static_cast<long>(COPIES));
    EXPECT_EQ(channels[0], Kestrel::CommsReliableUdp::SEQUENCED_CHANNEL) << "the first copy leaves before the reliable message";
    for (const Bytes& message : peer.received.Messages()) {
        EXPECT_EQ(message, Message(Kestrel::ID::InputSync, 7));
    }
}

TEST(CommsReliableUdp, AnAttemptWhereNothingListensOrNoHostIsFoundEndsInOnCloseAlone)
{
    // The first host exists but has no listener on the port; the second cannot be resolved, as
    // names under .invalid are reserved for that. Neither reports an error event, unlike the
    // websocket transport.
    for (std::string host : {"127.0.0.1", "no-such-host.invalid"}) {
        CommsRecorder recorder;
        Kestrel::CommsReliableUdp transport(host, FreeUdpPort());
        recorder.Listen(transport);
        transport.Connect();
        // UDP gets no dependable refusal, so the attempt may end only by its own timeout, hence
        // the long limit.
        ASSERT_TRUE(Await([&] { return recorder.closes == 1; }, std::chrono::seconds(60))) << host;
        EXPECT_EQ(recorder.Events(), std::vector<std::string>{"close"}) << host;
    }
}

namespace {

// The local port of this process's UDP socket connected to 127.0.0.1:`port`.
std::optional<std::uint16_t> PortConnectedTo(std::uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    char remote[16];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", unsigned(port));
    while (std::getline(table, line)) {
        unsigned local = 0;
        char peer[16] = {};
        if (std::sscanf(line.c_str(), " %*d: %*8s:%4X %13s", &local, peer) == 2 && std::string(peer) == remote) {
            return std::uint16_t(local);
        }
    }
    return std::nullopt;
}

std::uint16_t Checksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        sum += std::uint32_t(bytes[i] << 8 | bytes[i + 1]);
    }
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return std::uint16_t(~sum);
}

// What a router sends back for one datagram from `from` to `to` on loopback: "port
// unreachable". False when this process may not send raw ICMP.
bool SendPortUnreachable(std::uint16_t from, std::uint16_t to)
{
    int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (raw < 0) {
        return false;
    }
    std::uint8_t packet[8 + 20 + 8] = {3, 3};
    std::uint8_t* ip = packet + 8;
    const std::uint8_t header[20] = {0x45, 0, 0, 28, 0, 0, 0, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
    std::copy(std::begin(header), std::end(header), ip);
    std::uint16_t ipSum = Checksum(ip, 20);
    ip[10] = std::uint8_t(ipSum >> 8);
    ip[11] = std::uint8_t(ipSum);
    std::uint8_t* udp = ip + 20;
    const std::uint8_t ports[8] = {std::uint8_t(from >> 8), std::uint8_t(from), std::uint8_t(to >> 8), std::uint8_t(to), 0, 8};
    std::copy(std::begin(ports), std::end(ports), udp);
    std::uint16_t sum = Checksum(packet, sizeof packet);
    packet[2] = std::uint8_t(sum >> 8);
    packet[3] = std::uint8_t(sum);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool sent = ::sendto(raw, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback)
        == ssize_t(sizeof packet);
    ::close(raw);
    return sent;
}

} // namespace

TEST(CommsReliableUdp, AConnectionSurvivesOneRefusedDatagramButNotAServerThatIsGone)
{
    auto peer = std::make_unique<KestrelTest::EnetTestPeer>();
    CommsRecorder recorder;
    Kestrel::CommsReliableUdp transport("127.0.0.1", peer->Port());
    recorder.Listen(transport);
    transport.Connect();
    ASSERT_TRUE(Await([&] { return recorder.opens == 1 && peer->connects == 1; }));
    auto local = PortConnectedTo(peer->Port());
    ASSERT_TRUE(local);
    if (!SendPortUnreachable(*local, peer->Port())) {
        GTEST_SKIP() << "raw ICMP needs CAP_NET_RAW";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    transport.SendMessage(Message(Kestrel::ID::InputSync, 7));
    peer->Send(Message(Kestrel::ID::InputSync, 7));
    EXPECT_TRUE(Await([&] { return peer->received.Count() == 1 && recorder.MessageCount() == 1; }));
    EXPECT_EQ(recorder.closes, 0);
    // Nothing listens any more: every datagram is refused, and the close follows.
    peer.reset();
    EXPECT_TRUE(Await([&] { return recorder.closes == 1; }, std::chrono::seconds(20)));
}

TEST(CommsReliableUdp, ClosingBeforeTheAttemptGotAnywhereStillReportsItsClose)
{
    KestrelTest::EnetTestPeer peer;
    CommsRecorder recorder;
    Kestrel::CommsReliableUdp transport("127.0.0.1", peer.Port());
    recorder.Listen(transport);
    transport.Connect();
    transport.Close();
    // Checked without a wait, because the report has to be made before Close returns.
    EXPECT_EQ(recorder.closes, 1) << "reported before Close returned";
    EXPECT_EQ(recorder.opens, 0);
}

TEST(CommsWebsocket, AnAttemptWhereNothingListensEndsInAnErrorThenTheClose)
{
    // The first address is refused by the system; the second has a scheme that is not a
    // websocket's. Both must end in the same two events.
    for (std::string url : {"ws://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/", std::string("http://127.0.0.1/")}) {
        CommsRecorder recorder;
        Kestrel::CommsWebsocket transport(url);
        recorder.Listen(transport);
        transport.Connect();
        ASSERT_TRUE(Await([&] { return recorder.closes == 1; })) << url;
        std::vector<std::string> events = recorder.Events();
        ASSERT_EQ(events.size(), 2u) << url;
        // A search backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(events[0].rfind("error: ", 0), 0u) << events[0];
        EXPECT_EQ(events[1], "close");
    }
}

TEST(CommsWebsocket, TextFramesAreIgnored)
{
    KestrelTest::WebsocketTestPeer peer;
    CommsRecorder recorder;
    Kestrel::CommsWebsocket transport(peer.Url());
    recorder.Listen(transport);
    transport.Connect();
    ASSERT_TRUE(Await([&] { return recorder.opens == 1; }));
    // Begins with a low byte, as a binary message begins with its ID, so a text frame taken for a
    // message would be recorded ahead of the one sent next.
    peer.SendText("\x05 not a message");
    peer.Send({Kestrel::ID::NoRoomsFound});
    ASSERT_TRUE(Await([&] { return recorder.MessageCount() == 1; }));
    EXPECT_EQ(recorder.Messages(), std::vector<Bytes>{{Kestrel::ID::NoRoomsFound}});
}

TEST(CommsWebsocket, SecureConnectionsNeedACertificateTheStoreTrustsForThisHost)
{
    KestrelTest::TestCertificate certificate = KestrelTest::TestCertificate::Make();
    KestrelTest::WebsocketTestPeer peer({}, KestrelTest::WebsocketTestPeer::Tls{certificate.certificatePem, certificate.keyPem});
    {
        CommsRecorder recorder;
        Kestrel::CommsWebsocket transport(peer.Url());
        recorder.Listen(transport);
        transport.Connect();
        ASSERT_TRUE(Await([&] { return recorder.closes == 1; }));
        std::vector<std::string> events = recorder.Events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_NE(events[0].find("certificate verify failed"), std::string::npos) << events[0];
        EXPECT_EQ(recorder.opens, 0);
    }

    // The store is OpenSSL's default, which SSL_CERT_FILE replaces.
    KestrelTest::TempFolder folder;
    std::filesystem::path trusted = folder.Path() / "trusted.pem";
    // The temporary stream closes here, so the file is complete before a transport reads it.
    std::ofstream(trusted) << certificate.certificatePem;
    ::setenv("SSL_CERT_FILE", trusted.c_str(), 1);
    // Peer and certificate are the same in both rounds and only the host in the URL differs, so
    // the second failure is due to the name, not to trust.
    for (auto [url, opens] : {std::pair{peer.Url(), true}, std::pair{"wss://127.0.0.1:" + std::to_string(peer.Port()) + "/", false}}) {
        CommsRecorder recorder;
        Kestrel::CommsWebsocket transport(url);
        recorder.Listen(transport);
        transport.Connect();
        // Accepts either outcome, so a wrong one is reported by the check below rather than by the
        // wait running out.
        ASSERT_TRUE(Await([&] { return recorder.opens == 1 || recorder.closes == 1; })) << url;
        EXPECT_EQ(recorder.opens == 1, opens) << url << ": the certificate names localhost alone";
        if (opens) {
            transport.SendMessage(Message(Kestrel::ID::QueryRoomList, 1));
            ASSERT_TRUE(Await([&] { return peer.received.Count() >= 1; }));
        }
    }
    ::unsetenv("SSL_CERT_FILE");
    // Only the connection that opened has sent anything, so its message is the first.
    EXPECT_EQ(peer.received.Messages().front(), Message(Kestrel::ID::QueryRoomList, 1));
}

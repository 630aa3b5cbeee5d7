// The real server against clients that try to take more than their share: of the
// connections, of its memory and of what it will keep waiting for them.
#include "tests/server/RawPeers.h"
#include "tests/server/ServerFixture.h"
#include "net/EnetMemory.h"
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <thread>

using namespace Kestrel;
using namespace KestrelTest;

namespace {

class ServerLimits : public ServerFixture {};

INSTANTIATE_TEST_SUITE_P(BothTransports, ServerLimits,
    ::testing::Values(TransportKind::Enet, TransportKind::WebSocket), TransportName);

std::vector<std::uint8_t> MessageOfSize(std::uint8_t id, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size, 0);
    bytes[0] = id;
    return bytes;
}

// A room name of 64 characters outside the basic plane: 256 bytes in the room list.
std::string LongRoomName()
{
    std::string name;
    for (int i = 0; i < 64; ++i) {
        name += "\xF0\x9F\x98\x80";
    }
    return name;
}

} // namespace

TEST_P(ServerLimits, AMessageFarOverWhatAClientSendsEndsItsConnection)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    // Over the 1 KiB of a client's messages it is a bad message; far over it, the transport
    // takes no more of it.
    bob->SendBytes(MessageOfSize(ID::HeartBeat, 5000));
    bob->ExpectNothingPending();
    bob->SendBytes(MessageOfSize(ID::RestoreFrame, 64 * 1024));
    EXPECT_TRUE(bob->WaitClosed(TestClient::WAIT));
    ann->ExpectNothingPending();
}

TEST_P(ServerLimits, AClientThatStopsReadingIsDisconnectedAndTheOthersAreServed)
{
    // Rooms with long names make the answer to each query about 9 KB.
    Restart({"--max-connections-per-address", "40"});
    std::vector<std::unique_ptr<TestClient>> hosts;
    for (int i = 0; i < 32; ++i) {
        hosts.push_back(Introduced("Host" + std::to_string(i)));
        hosts.back()->Send(Kestrel::CreateRoom{{}, LongRoomName(), "sf2", 60, 2, 0});
        hosts.back()->Expect<JoinRoomSuccess>();
    }
    auto hello = NewConnection{{}, ID::APIKey, "Deaf"}.Encode();
    std::unique_ptr<RawTcp> tcp;
    std::unique_ptr<DeafEnetPeer> enet;
    auto send = [&](const std::vector<std::uint8_t>& message) {
        if (GetParam() == TransportKind::Enet) {
            enet->Send(message);
        } else {
            tcp->SendBinary(message);
        }
    };
    if (GetParam() == TransportKind::Enet) {
        enet = std::make_unique<DeafEnetPeer>(m_server->UdpPort());
    } else {
        tcp = std::make_unique<RawTcp>(m_server->WebSocketPort());
        ASSERT_TRUE(tcp->HandshakeWebSocket());
    }
    send(hello);
    // Within the message rate, until the server gives up on it.
    auto deadline = std::chrono::steady_clock::now() + TestClient::WAIT;
    while (m_server->Output().find("it is not reading") == std::string::npos
        && std::chrono::steady_clock::now() < deadline) {
        send({ID::QueryRoomList});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(OutputShows("it is not reading"));
    EXPECT_TRUE(OutputShows("client 33 \"Deaf\" disconnected"));
    hosts.front()->ExpectNothingPending();
}

TEST(ServerConnectionLimits, OneAddressGetsItsShareOverBothTransportsHandshakesIncluded)
{
    ServerProcess server({{"--max-connections-per-address", "3", "--handshake-timeout-ms", "1500"}});
    EnetTestClient ann(server.UdpPort());
    EXPECT_GT(ann.Introduce("Ann"), 0);
    // Two connections that never finish their handshake take the address's other places.
    RawTcp silent1(server.WebSocketPort());
    RawTcp silent2(server.WebSocketPort());
    ASSERT_TRUE(silent1.IsConnected() && silent2.IsConnected());
    EXPECT_THROW(WebSocketTestClient(server.WebSocketPort()), std::exception);
    EXPECT_TRUE(OutputShows(server, "refused: 3 connections from 127.0.0.1 already"));
    EnetTestClient refused(server.UdpPort());
    EXPECT_TRUE(refused.WaitClosed(TestClient::WAIT));
    // Another address is not held back by this one.
    RawTcp elsewhere(server.WebSocketPort(), "127.0.0.2");
    EXPECT_FALSE(elsewhere.WaitClosed(std::chrono::milliseconds(300)));
    // The handshake has a deadline; once the silent ones are gone there is room again.
    EXPECT_TRUE(silent1.WaitClosed(TestClient::WAIT));
    EXPECT_TRUE(silent2.WaitClosed(TestClient::WAIT));
    EXPECT_TRUE(elsewhere.WaitClosed(TestClient::WAIT));
    WebSocketTestClient bob(server.WebSocketPort());
    EXPECT_GT(bob.Introduce("Bob"), 0);
    ann.ExpectNothingPending();
}

TEST(ServerConnectionLimits, WhenFileDescriptorsRunOutTheServerWaitsAndThenAcceptsAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs descriptors of its own to check memory (it takes a
    // pipe), and reports false errors once there are none.
    GTEST_SKIP() << "not with the sanitizers";
#endif
    ChildProcess server("/usr/bin/prlimit", {"--nofile=48", KESTREL_SERVER_PROGRAM, "--bind", "127.0.0.1",
        "--udp-port", "0", "--ws-port", "0", "--max-connections-per-address", "100"});
    std::string line = server.WaitForLine("kestrel-server: listening on udp", std::chrono::seconds(60));
    unsigned udp = 0;
    unsigned ws = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "kestrel-server: listening on udp %u and ws %u", &udp, &ws), 2) << line;
    std::vector<std::unique_ptr<RawTcp>> hogs;
    for (int i = 0; i < 60; ++i) {
        hogs.push_back(std::make_unique<RawTcp>(std::uint16_t(ws)));
    }
    EXPECT_FALSE(server.WaitForLine("cannot accept ws connections", std::chrono::seconds(10)).empty());
    hogs.clear();
    EXPECT_FALSE(server.WaitForLine("ws connections are accepted again", std::chrono::seconds(10)).empty());
    WebSocketTestClient ann{std::uint16_t(ws)};
    EXPECT_GT(ann.Introduce("Ann"), 0);
    auto output = server.Output();
    auto first = output.find("cannot accept ws connections");
    EXPECT_EQ(output.find("cannot accept ws connections", first + 1), std::string::npos) << "said once";
}

// More clients at once than one round of the server takes in, twice over: every one of
// them gets a place, also after the first crowd has gone and left the places free.
TEST(ServerConnectionLimits, ACrowdConnectingAtOnceIsAdmittedWhole)
{
    constexpr std::size_t CROWD = 600;
    ServerProcess server({{"--udp-threads", "1", "--max-clients", "700", "--max-connections-per-address", "700"}});
    Kestrel::EnetMemory::Initialize();
    ENetHost* host = enet_host_create(nullptr, CROWD, 2, 0, 0);
    ASSERT_NE(host, nullptr);
    std::shared_ptr<ENetHost> destroy(host, enet_host_destroy);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = server.UdpPort();
    for (int crowd = 0; crowd < 2; ++crowd) {
        std::size_t connected = 0;
        {
            ASSERT_EQ(::kill(server.Pid(), SIGSTOP), 0);
            std::shared_ptr<void> resume(nullptr, [&](void*) { ::kill(server.Pid(), SIGCONT); });
            for (std::size_t i = 0; i < CROWD; ++i) {
                ASSERT_NE(enet_host_connect(host, &address, 2, enet_uint32(ID::APIKey)), nullptr);
            }
            enet_host_flush(host);
        }
        ENetEvent event;
        for (auto deadline = std::chrono::steady_clock::now() + TestClient::WAIT;
             connected < CROWD && std::chrono::steady_clock::now() < deadline;) {
            if (enet_host_service(host, &event, 10) > 0) {
                ASSERT_EQ(event.type, ENET_EVENT_TYPE_CONNECT);
                ++connected;
            }
        }
        EXPECT_EQ(connected, CROWD) << "crowd " << crowd;
        // The last acknowledgements of the handshakes, which a disconnect would drop.
        enet_host_flush(host);
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            enet_peer_disconnect(&host->peers[i], 0);
        }
        for (auto deadline = std::chrono::steady_clock::now() + TestClient::WAIT;
             connected > 0 && std::chrono::steady_clock::now() < deadline;) {
            if (enet_host_service(host, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT) {
                --connected;
            }
        }
        ASSERT_EQ(connected, 0u);
    }
}

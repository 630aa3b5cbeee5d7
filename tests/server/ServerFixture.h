#pragma once

#include "tests/server/EnetTestClient.h"
#include "tests/server/WebSocketTestClient.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace KestrelTest {

enum class TransportKind { Enet, WebSocket };

inline std::string TransportName(const ::testing::TestParamInfo<TransportKind>& info)
{
    return info.param == TransportKind::Enet ? "Enet" : "WebSocket";
}

inline std::unique_ptr<TestClient> ConnectTo(const ServerProcess& server, TransportKind kind)
{
    if (kind == TransportKind::Enet) {
        return std::make_unique<EnetTestClient>(server.UdpPort());
    }
    return std::make_unique<WebSocketTestClient>(server.WebSocketPort());
}

// The machine's UTC clock in 100-ns ticks since 1970: the server's clock, on loopback.
inline std::int64_t UtcTicks()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

// The step that a room's clock shows now.
inline std::int32_t RoomStep(const Kestrel::JoinRoomSuccess& room)
{
    return std::int32_t((UtcTicks() - room.roomStartTime) * 60 / 10'000'000);
}

// A room that `host` creates and `guest` joins, with the host in slot 0 and the guest in
// slot 1, each told of the other taking a slot.
inline Kestrel::JoinRoomSuccess SeatPair(TestClient& host, TestClient& guest)
{
    Kestrel::JoinRoomSuccess room = host.CreateRoom();
    guest.JoinRoom(room.roomID);
    host.TakeSlot(0);
    guest.SkipTo<Kestrel::SpectatorToPlayer>();
    guest.TakeSlot(1);
    host.SkipTo<Kestrel::SpectatorToPlayer>();
    return room;
}

// Waits until the server has printed `text`: its output reaches the test on a thread of
// its own, a moment after the server wrote it.
inline bool OutputShows(const ServerProcess& server, const std::string& text)
{
    auto deadline = std::chrono::steady_clock::now() + TestClient::WAIT;
    while (server.Output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A server of its own for each test, and clients over the transport the test runs with.
class ServerFixture : public ::testing::TestWithParam<TransportKind> {
protected:
    // Replaces the server by one started with these options.
    void Restart(std::vector<std::string> arguments)
    {
        m_server.reset();
        m_server = std::make_unique<ServerProcess>(ServerProcess::Options{std::move(arguments)});
    }

    std::unique_ptr<TestClient> NewClient() { return ConnectTo(*m_server, GetParam()); }
    // True when the server turns a new connection away: at once (a WebSocket's handshake
    // fails), or by closing it straight after it opened.
    bool NewClientIsRefused()
    {
        std::unique_ptr<TestClient> client;
        try {
            client = NewClient();
        } catch (const std::exception&) {
            return true;
        }
        return client->WaitClosed(TestClient::WAIT);
    }
    std::unique_ptr<TestClient> Introduced(const std::string& name)
    {
        auto client = NewClient();
        client->Introduce(name);
        return client;
    }

    bool OutputShows(const std::string& text) const { return KestrelTest::OutputShows(*m_server, text); }

    std::unique_ptr<ServerProcess> m_server = std::make_unique<ServerProcess>();
};

} // namespace KestrelTest

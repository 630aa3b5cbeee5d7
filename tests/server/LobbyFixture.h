#pragma once

#include "net/AnyMessage.h"
#include "server/Lobby.h"
#include "tests/server/ManualClock.h"
#include "tests/server/MessageId.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace KestrelTest {

// Keeps what the lobby sends to each connection, and which ones it closed.
class RecordingOutbox : public KestrelServer::Outbox {
public:
    void Send(KestrelServer::ConnectionId connection, KestrelServer::SharedBytes message) override
    {
        m_sent[connection].emplace_back(message->begin(), message->end());
    }
    void SendCopy(KestrelServer::ConnectionId connection, KestrelServer::SharedBytes message) override
    {
        m_copies[connection].emplace_back(message->begin(), message->end());
    }
    void Close(KestrelServer::ConnectionId connection) override { m_closed.insert(connection); }
    void LimitIncoming(KestrelServer::ConnectionId connection, std::size_t maxBytes) override
    {
        m_incomingLimits[connection] = maxBytes;
    }

    std::map<KestrelServer::ConnectionId, std::deque<std::vector<std::uint8_t>>> m_sent;
    // The second copies, kept apart.
    std::map<KestrelServer::ConnectionId, std::deque<std::vector<std::uint8_t>>> m_copies;
    std::set<KestrelServer::ConnectionId> m_closed;
    // The last incoming limit set for each connection.
    std::map<KestrelServer::ConnectionId, std::size_t> m_incomingLimits;
};

// A lobby with a manual clock and a recording outbox, and connections that the test
// drives message by message. Each test ends by checking that the lobby is consistent.
class LobbyFixture : public ::testing::Test {
protected:
    using ConnectionId = KestrelServer::ConnectionId;

    LobbyFixture() { Restart({}); }
    void TearDown() override { EXPECT_TRUE(m_lobby->IsConsistent()); }

    // A fresh lobby with these limits.
    void Restart(KestrelServer::LobbyLimits limits);

    ConnectionId Connect(bool keyAccepted = true);
    // A connection whose NewConnection has been confirmed.
    ConnectionId Introduced(const std::string& name = "Ann");
    std::int32_t ClientIdOf(ConnectionId connection) const { return m_clientIds.at(connection); }

    template <class Message>
    void Send(ConnectionId connection, const Message& message)
    {
        SendBytes(connection, message.Encode());
    }
    void SendBare(ConnectionId connection, std::uint8_t id) { SendBytes(connection, {id}); }
    void SendBytes(ConnectionId connection, const std::vector<std::uint8_t>& bytes);

    // The oldest message not yet looked at; fails the test when there is none.
    Kestrel::AnyMessage Next(ConnectionId connection);
    template <class Message>
    Message Expect(ConnectionId connection)
    {
        Kestrel::AnyMessage message = Next(connection);
        auto* expected = std::get_if<Message>(&message);
        if (!expected) {
            ADD_FAILURE() << "expected message " << int(Message::MESSAGE_ID);
            return {};
        }
        return *expected;
    }
    void ExpectBare(ConnectionId connection, std::uint8_t id);
    void ExpectNothing(ConnectionId connection);
    // Drops what is waiting for each of the connections.
    void Forget(std::initializer_list<ConnectionId> connections);
    bool IsClosed(ConnectionId connection) const { return m_outbox.m_closed.contains(connection); }

    // Room helpers: a room made by `host`, joined by `others`; what they were told so far is forgotten.
    std::int32_t RoomWith(ConnectionId host, std::initializer_list<ConnectionId> others = {}, std::uint8_t maxPlayers = 2);
    void TakeSlot(ConnectionId connection, std::int32_t slot, std::initializer_list<ConnectionId> room);
    void SendInput(ConnectionId connection, std::int32_t step, std::uint8_t slot, std::uint16_t input);
    // The room's current step, for a room created at the fixture's start time.
    std::int32_t RoomStep(std::int32_t roomId) const;

    int LogLinesWith(const std::string& part) const;

    ManualClock m_clock;
    RecordingOutbox m_outbox;
    std::unique_ptr<KestrelServer::Lobby> m_lobby;
    std::vector<std::string> m_log;
    std::map<ConnectionId, std::int32_t> m_clientIds;
    std::map<std::int32_t, std::int64_t> m_roomStarts;
    ConnectionId m_nextConnection = 1;
};

} // namespace KestrelTest

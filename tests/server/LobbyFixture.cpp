/*
 * Lets tests play the clients of a lobby without a network or real time. Bytes go straight into
 * the lobby, its answers pile up per connection in the recording outbox, and Next takes them out
 * one at a time, oldest first. The helpers also remember client ids and room start times from the
 * answers, which ClientIdOf and RoomStep later rely on.
 */
#include "tests/server/LobbyFixture.h"

#include "server/Room.h"

#include <algorithm>

namespace KestrelTest {

using namespace Kestrel;

void LobbyFixture::Restart(KestrelServer::LobbyLimits limits)
{
    // The outbox, log, clock and connection numbers carry over to the new lobby; what an earlier
    // lobby sent is still waiting there.
    m_lobby = std::make_unique<KestrelServer::Lobby>(
        limits, m_outbox, m_clock, [this](const std::string& line) { m_log.push_back(line); });
}

KestrelServer::ConnectionId LobbyFixture::Connect(bool keyAccepted)
{
    ConnectionId connection = m_nextConnection++;
    m_lobby->Connect(connection, "test " + std::to_string(connection), keyAccepted);
    return connection;
}

KestrelServer::ConnectionId LobbyFixture::Introduced(const std::string& name)
{
    ConnectionId connection = Connect();
    NewConnection hello;
    hello.playerName = name;
    Send(connection, hello);
    // Taking the confirmation off the queue leaves the connection with nothing waiting. ClientIdOf
    // throws for a connection that did not come through here.
    m_clientIds[connection] = Expect<ConfirmedConnection>(connection).clientID;
    return connection;
}

void LobbyFixture::SendBytes(ConnectionId connection, const std::vector<std::uint8_t>& bytes)
{
    m_lobby->Receive(connection, bytes);
}

AnyMessage LobbyFixture::Next(ConnectionId connection)
{
    auto& sent = m_outbox.m_sent[connection];
    if (sent.empty()) {
        ADD_FAILURE() << "nothing was sent to connection " << connection;
        // A stand-alone message is returned after the failure is noted, so the test goes on
        // instead of reading from an empty queue.
        return BareMessage{255};
    }
    // Moved out before pop_front, which destroys the element that front refers to.
    auto bytes = std::move(sent.front());
    sent.pop_front();
    auto message = DecodeMessage(bytes);
    if (!message) {
        ADD_FAILURE() << "the lobby sent a message that does not decode";
        return BareMessage{255};
    }
    return *message;
}

void LobbyFixture::ExpectBare(ConnectionId connection, std::uint8_t id)
{
    auto message = Next(connection);
    // Null when the message has a body of its own, which then counts as a mismatch.
    auto* bare = std::get_if<BareMessage>(&message);
    EXPECT_TRUE(bare && bare->id == id) << "expected message " << int(id);
}

void LobbyFixture::ExpectNothing(ConnectionId connection)
{
    EXPECT_TRUE(m_outbox.m_sent[connection].empty()) << m_outbox.m_sent[connection].size()
                                                     << " messages were sent to connection " << connection;
}

void LobbyFixture::Forget(std::initializer_list<ConnectionId> connections)
{
    for (ConnectionId connection : connections) {
        m_outbox.m_sent[connection].clear();
    }
}

// The host and the others must be introduced already, and the host must have no messages waiting,
// since the next one is taken as the answer to its request.
std::int32_t LobbyFixture::RoomWith(ConnectionId host, std::initializer_list<ConnectionId> others, std::uint8_t maxPlayers)
{
    Kestrel::CreateRoom create;
    create.roomName = "Street Fighter II";
    create.romName = "sf2";
    create.maxPlayers = maxPlayers;
    Send(host, create);
    auto joined = Expect<JoinRoomSuccess>(host);
    // Kept for RoomStep, which throws for a room that was not made through this helper.
    m_roomStarts[joined.roomID] = joined.roomStartTime;
    for (ConnectionId other : others) {
        Send(other, TryJoinRoom{{}, joined.roomID});
    }
    Forget({host});
    Forget(others);
    return joined.roomID;
}

// List everyone who will be told, the taker included: a member left out keeps the message waiting,
// and it turns up in a later check.
void LobbyFixture::TakeSlot(ConnectionId connection, std::int32_t slot, std::initializer_list<ConnectionId> room)
{
    Send(connection, TryTakeSlot{{}, slot});
    for (ConnectionId member : room) {
        EXPECT_EQ(Expect<SpectatorToPlayer>(member).clientID, ClientIdOf(connection));
    }
}

void LobbyFixture::SendInput(ConnectionId connection, std::int32_t step, std::uint8_t slot, std::uint16_t input)
{
    Send(connection, InputSync{{}, InputData{step, slot, input}});
}

std::int32_t LobbyFixture::RoomStep(std::int32_t roomId) const
{
    std::int64_t elapsed = m_clock.UtcTicks() - m_roomStarts.at(roomId);
    // Multiplies before dividing so that parts of a second count: half a second gives half of
    // STEPS_PER_SECOND, where dividing first would give 0.
    return std::int32_t(elapsed * KestrelServer::Room::STEPS_PER_SECOND / KestrelServer::ServerClock::TICKS_PER_SECOND);
}

int LobbyFixture::LogLinesWith(const std::string& part) const
{
    // Counts lines, so a line that holds the text twice counts once.
    return int(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

} // namespace KestrelTest

/*
 * Turns the raw bytes of a transport into checked protocol steps for the tests. Each wait here
 * goes through Next, which throws when nothing arrives in time or the bytes do not decode. The
 * helpers send one request and wait for its answer, mostly as the very next message, so messages
 * left unread from before make them throw.
 */
#include "tests/server/TestClient.h"

namespace KestrelTest {

using namespace Kestrel;

AnyMessage TestClient::Next(std::chrono::milliseconds timeout)
{
    auto bytes = ReceiveBytes(timeout);
    if (!bytes) {
        throw std::runtime_error("no message from the server in time");
    }
    auto message = DecodeMessage(*bytes);
    if (!message) {
        throw std::runtime_error("the server sent a message that does not decode");
    }
    return *message;
}

void TestClient::ExpectBare(std::uint8_t id)
{
    auto message = Next();
    if (IdOf(message) != id) {
        throw std::runtime_error("expected message " + std::to_string(id) + ", got " + std::to_string(IdOf(message)));
    }
}

void TestClient::ExpectNothingPending()
{
    // The room list changes nothing on the server, unlike a heartbeat's latency.
    SendBare(ID::QueryRoomList);
    auto id = IdOf(Next());
    // An empty list comes as NoRoomsFound and a filled one as RoomDefinition, so either is the
    // answer.
    if (id != ID::NoRoomsFound && id != ID::RoomDefinition) {
        throw std::runtime_error("expected the room list, got message " + std::to_string(id));
    }
}

std::int32_t TestClient::Introduce(const std::string& name)
{
    NewConnection hello;
    hello.playerName = name;
    Send(hello);
    return Expect<ConfirmedConnection>().clientID;
}

JoinRoomSuccess TestClient::CreateRoom(const std::string& romName, std::uint8_t maxPlayers)
{
    Kestrel::CreateRoom create;
    create.roomName = "Room of " + romName;
    create.romName = romName;
    create.maxPlayers = maxPlayers;
    Send(create);
    return Expect<JoinRoomSuccess>();
}

JoinRoomSuccess TestClient::JoinRoom(std::int32_t roomId)
{
    Send(TryJoinRoom{{}, roomId});
    return Expect<JoinRoomSuccess>();
}

SpectatorToPlayer TestClient::TakeSlot(std::int32_t slot)
{
    Send(TryTakeSlot{{}, slot});
    // The first SpectatorToPlayer is taken, whoever it is about, so read those of other players
    // before calling this.
    return SkipTo<SpectatorToPlayer>();
}

} // namespace KestrelTest

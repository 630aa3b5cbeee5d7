#pragma once

#include "net/AnyMessage.h"
#include "tests/server/MessageId.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace KestrelTest {

// A client of the real server for tests, built on the wire library: it sends messages
// and waits for those it expects, over one of the two transports. The waits throw when
// the message does not come, which fails the test that waited.
class TestClient {
public:
    // Long enough for a sanitizer build on a busy machine; a passing test never waits it out.
    static constexpr std::chrono::milliseconds WAIT{10000};

    virtual ~TestClient() = default;

    virtual void SendBytes(std::vector<std::uint8_t> bytes) = 0;
    // The next message, or none when none comes in time or the connection has closed.
    virtual std::optional<std::vector<std::uint8_t>> ReceiveBytes(std::chrono::milliseconds timeout) = 0;
    // True once the server has closed the connection, waiting up to `timeout` for it.
    virtual bool WaitClosed(std::chrono::milliseconds timeout) = 0;
    // Closes the connection from this side and waits until it is closed.
    virtual void Close() = 0;

    template <class Message>
    void Send(const Message& message)
    {
        SendBytes(message.Encode());
    }
    void SendBare(std::uint8_t id) { SendBytes({id}); }

    // The next message, decoded.
    Kestrel::AnyMessage Next(std::chrono::milliseconds timeout = WAIT);
    // The next message, which must be a `Message`.
    template <class Message>
    Message Expect()
    {
        Kestrel::AnyMessage message = Next();
        if (auto* expected = std::get_if<Message>(&message)) {
            return *expected;
        }
        throw std::runtime_error("expected message " + std::to_string(Message::MESSAGE_ID) + ", got "
            + std::to_string(IdOf(message)));
    }
    // The next message of type `Message`, passing over any others.
    template <class Message>
    Message SkipTo()
    {
        for (;;) {
            Kestrel::AnyMessage message = Next();
            if (auto* wanted = std::get_if<Message>(&message)) {
                return *wanted;
            }
        }
    }
    // The next message, which must be the fieldless message `id`.
    void ExpectBare(std::uint8_t id);
    // Proves that nothing else is on its way: the answer to a room-list query sent now is
    // the next message, since the server answers each client in order.
    void ExpectNothingPending();

    // Sends NewConnection and returns the client id of the ConfirmedConnection.
    std::int32_t Introduce(const std::string& name);
    // Creates a room for a two-player game and returns its JoinRoomSuccess.
    Kestrel::JoinRoomSuccess CreateRoom(const std::string& romName = "sf2", std::uint8_t maxPlayers = 2);
    Kestrel::JoinRoomSuccess JoinRoom(std::int32_t roomId);
    // Takes the slot and returns the SpectatorToPlayer that says so, passing over what
    // came before it.
    Kestrel::SpectatorToPlayer TakeSlot(std::int32_t slot);
};

} // namespace KestrelTest

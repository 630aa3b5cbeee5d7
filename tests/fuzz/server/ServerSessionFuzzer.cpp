// A session of arbitrary messages from several clients, as the lobby sees them: any
// bytes, from any connection, with connections opening and closing and time passing.
// The lobby must stay consistent, send only messages that decode, and send nothing to a
// connection that is gone.
#include "net/AnyMessage.h"
#include "server/Lobby.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/server/ManualClock.h"

#include <algorithm>
#include <set>

using namespace Kestrel;
using namespace KestrelServer;

namespace {

class CheckingOutbox : public Outbox {
public:
    void Send(ConnectionId connection, SharedBytes message) override
    {
        KestrelFuzz::Require(m_open.contains(connection), "messages go only to open connections");
        auto decoded = DecodeMessage(*message);
        KestrelFuzz::Require(decoded.has_value(), "every message the lobby sends decodes");
        KestrelFuzz::Require(std::ranges::equal(EncodeMessage(*decoded), *message), "every message the lobby sends is exact");
    }
    void Close(ConnectionId connection) override { m_open.erase(connection); }
    void LimitIncoming(ConnectionId connection, std::size_t maxBytes) override
    {
        KestrelFuzz::Require(m_open.contains(connection), "limits go only to open connections");
        KestrelFuzz::Require(maxBytes == Lobby::SMALL_TRANSPORT_MESSAGE || maxBytes == Lobby::LARGE_TRANSPORT_MESSAGE,
            "a connection's limit is the small or the large one");
    }

    std::set<ConnectionId> m_open;
};

// Reads the fuzzer's bytes as a script, one operation at a time.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_offset >= m_size; }
    std::uint8_t Byte() { return AtEnd() ? 0 : m_data[m_offset++]; }
    std::vector<std::uint8_t> Bytes(std::size_t count)
    {
        count = std::min(count, m_size - m_offset);
        std::vector<std::uint8_t> bytes(m_data + m_offset, m_data + m_offset + count);
        m_offset += count;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

constexpr int CONNECTIONS = 8;

LobbyLimits Limits()
{
    LobbyLimits limits;
    limits.maxClients = 6;
    limits.maxRooms = 3;
    limits.maxInputHistory = 1000;
    limits.messageRate = 1000;
    limits.maxBadMessages = 20;
    limits.supplierTimeout = std::chrono::milliseconds(500);
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KestrelTest::ManualClock clock;
    CheckingOutbox outbox;
    Lobby lobby(Limits(), outbox, clock, nullptr);
    std::int32_t elapsedSteps = 0;
    Script script(data, size);
    while (!script.AtEnd()) {
        std::uint8_t operation = script.Byte();
        ConnectionId connection = 1 + script.Byte() % CONNECTIONS;
        switch (operation % 8) {
        case 0:
            if (!outbox.m_open.contains(connection)) {
                outbox.m_open.insert(connection);
                lobby.Connect(connection, "fuzz", script.Byte() % 8 != 0);
            }
            break;
        case 1:
            outbox.m_open.erase(connection);
            lobby.Disconnect(connection);
            break;
        case 2: {
            int steps = script.Byte();
            clock.AdvanceSteps(steps * 4);
            elapsedSteps += steps * 4;
            lobby.Tick();
            break;
        }
        case 3: // a NewConnection the lobby accepts, to get past the introduction
            lobby.Receive(connection, NewConnection{{}, ID::APIKey, "Fuzz"}.Encode());
            break;
        case 4: { // input near the clock of a room that began with the session
            InputData record{elapsedSteps + std::int8_t(script.Byte()), std::uint8_t(script.Byte() % 5), script.Byte()};
            lobby.Receive(connection, InputSync{{}, record}.Encode());
            break;
        }
        case 5: // a fieldless message or one with a single int
            lobby.Receive(connection, script.Bytes(1 + (script.Byte() & 4)));
            break;
        case 6: // what a transport refuses, or a restore frame of up to 16 KiB
            if (std::uint8_t kind = script.Byte(); kind < 64) {
                lobby.ReceiveOversized(connection);
            } else if (kind < 128) {
                lobby.ReceiveUnusable(connection, "a text frame");
            } else {
                RestoreFrame frame{{}, elapsedSteps + std::int8_t(script.Byte()), {}};
                frame.data.resize(std::size_t(kind - 128) * 128);
                lobby.Receive(connection, frame.Encode());
            }
            break;
        default:
            lobby.Receive(connection, script.Bytes(script.Byte()));
            break;
        }
        KestrelFuzz::Require(lobby.IsConsistent(), "the lobby stays consistent");
    }
    lobby.CloseAll();
    KestrelFuzz::Require(outbox.m_open.empty(), "closing closes every connection");
    return 0;
}

#pragma once

#include "server/LobbyLimits.h"
#include "server/Outbox.h"
#include "server/RateLimiter.h"
#include "server/ServerClock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace KestrelServer {

class Room;

// One connection to the lobby: a transport connection that becomes a client once the
// server has accepted its NewConnection, with what the server keeps about it.
class Client {
public:
    // How long a client keeps the right to late input for a slot it has just given up.
    static constexpr std::chrono::seconds FORMER_SLOT_GRACE{2};
    // The launch data requests a client may make for each room it enters, as many as the
    // client itself makes before it gives up.
    static constexpr int LAUNCH_DATA_REQUESTS_PER_JOIN = 5;

    Client(ConnectionId connection, std::string origin, bool keyAccepted, const LobbyLimits& limits,
        ServerClock::Steady now);

    ConnectionId Connection() const { return m_connection; }
    // Where it connected from, for the log: the transport and the peer's address.
    const std::string& Origin() const { return m_origin; }
    // False when the transport's connection key did not match: the client is told so
    // and everything it sends is dropped.
    bool KeyAccepted() const { return m_keyAccepted; }
    ServerClock::Steady ConnectedAt() const { return m_connectedAt; }

    bool IsIntroduced() const { return m_clientId > 0; }
    void Introduce(std::int32_t clientId, std::string name);
    // 0 until introduced.
    std::int32_t ClientId() const { return m_clientId; }
    const std::string& Name() const { return m_name; }

    // The round trip the client reports, in milliseconds, kept within 0 to 1000.
    int Latency() const { return m_latency; }
    void ReportLatency(std::int32_t milliseconds);
    // The client fell silent while it held a slot, and its buttons were released; until
    // its input is taken again, what comes from it was sent before (it stood still, or
    // its link did), and the release stands in its place.
    void WentQuiet() { m_quietSinceInput = true; }
    void InputTaken() { m_quietSinceInput = false; }
    bool IsQuietSinceInput() const { return m_quietSinceInput; }
    // True the first time only.
    bool TakeOldInputNotice() { return !std::exchange(m_oldInputNoticed, true); }
    // False for a heartbeat equal to the last one taken: its second copy.
    bool TakeHeartbeat(std::int64_t clientTimestamp, std::int32_t latency);

    // Each message takes a token of the message rate; false when it is over the rate.
    bool TakeMessageToken(ServerClock::Steady now);
    // Each bad message takes a token of the tolerance; false when it is used up.
    bool TakeBadMessageToken(ServerClock::Steady now);
    void Heard(ServerClock::Steady now) { m_lastHeard = now; }
    ServerClock::Steady LastHeard() const { return m_lastHeard; }

    Room* CurrentRoom() const { return m_room; }
    // Entering or leaving a room also ends the client's offer of restore frames.
    void SetRoom(Room* room);

    // The client holds saved states of its room's game and can send restore frames.
    bool IsSupplier() const { return m_supplier; }
    void OfferRestoreFrames() { m_supplier = true; }
    // A client asked for a restore frame may send one message that large, until it has
    // sent a restore frame or left the room.
    bool MaySendRestoreFrame() const { return m_maySendRestoreFrame; }
    void SetMaySendRestoreFrame(bool may) { m_maySendRestoreFrame = may; }
    // Each answer can be a megabyte: a client gets the launch data a few times for each
    // room it enters (the client asks again when what it got was unusable). False once
    // it has had its share.
    bool TakeLaunchDataRequest();
    // Its game differs from the room's: it supplies nothing until it offers again.
    void WithdrawRestoreFrames() { m_supplier = false; }

    // Remembers the slot the client gave up, for input that was on its way.
    void GaveUpSlot(int slot, ServerClock::Steady now);
    bool RecentlyHeld(int slot, ServerClock::Steady now) const;

private:
    ConnectionId m_connection;
    std::string m_origin;
    bool m_keyAccepted;
    ServerClock::Steady m_connectedAt;
    ServerClock::Steady m_lastHeard;
    RateLimiter m_messageRate;
    RateLimiter m_badMessages;
    std::int32_t m_clientId = 0;
    std::string m_name;
    int m_latency = 0;
    bool m_oldInputNoticed = false;
    bool m_quietSinceInput = false;
    std::optional<std::pair<std::int64_t, std::int32_t>> m_lastHeartbeat;
    Room* m_room = nullptr;
    bool m_supplier = false;
    bool m_maySendRestoreFrame = false;
    int m_launchDataRequests = 0;
    int m_formerSlot = -1;
    ServerClock::Steady m_gaveUpAt{};
};

} // namespace KestrelServer

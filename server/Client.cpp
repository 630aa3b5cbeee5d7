/*
 * Keeps the server's record of one connection: identity, latency, message budgets and its standing
 * in a room. The methods only update or test this state and leave it to the caller to act on a
 * false result. Times are passed in, so no method reads a clock.
 */
#include "server/Client.h"

#include <algorithm>

namespace KestrelServer {

namespace {

constexpr int MAX_REPORTED_LATENCY = 1000;

} // namespace

// Dividing by 60.0 keeps the fraction: a limit of 30 gives 0.5.
Client::Client(ConnectionId connection, std::string origin, bool keyAccepted, const LobbyLimits& limits,
    ServerClock::Steady now)
    : m_connection(connection)
    , m_origin(std::move(origin))
    , m_keyAccepted(keyAccepted)
    , m_connectedAt(now)
    , m_lastHeard(now)
    , m_messageRate(2.0 * limits.messageRate, limits.messageRate, now)
    , m_badMessages(limits.maxBadMessages, limits.maxBadMessages / 60.0, now)
{
}

void Client::Introduce(std::int32_t clientId, std::string name)
{
    m_clientId = clientId;
    m_name = std::move(name);
}

void Client::ReportLatency(std::int32_t milliseconds)
{
    // A report of -5 is stored as 0 and one of 2500 as 1000.
    m_latency = std::clamp(milliseconds, 0, MAX_REPORTED_LATENCY);
}

bool Client::TakeHeartbeat(std::int64_t clientTimestamp, std::int32_t latency)
{
    std::pair heartbeat{clientTimestamp, latency};
    // The first heartbeat is always taken, since an empty optional equals no pair.
    if (m_lastHeartbeat == heartbeat) {
        return false;
    }
    m_lastHeartbeat = heartbeat;
    return true;
}

bool Client::TakeMessageToken(ServerClock::Steady now)
{
    return m_messageRate.TryTake(now);
}

bool Client::TakeBadMessageToken(ServerClock::Steady now)
{
    return m_badMessages.TryTake(now);
}

void Client::SetRoom(Room* room)
{
    m_room = room;
    m_supplier = false;
    m_launchDataRequests = 0;
    // Forgets the former slot, so late input from the old room cannot count in the new one.
    m_formerSlot = -1;
}

bool Client::TakeLaunchDataRequest()
{
    if (m_launchDataRequests >= LAUNCH_DATA_REQUESTS_PER_JOIN) {
        return false;
    }
    ++m_launchDataRequests;
    return true;
}

void Client::GaveUpSlot(int slot, ServerClock::Steady now)
{
    m_formerSlot = slot;
    m_gaveUpAt = now;
}

bool Client::RecentlyHeld(int slot, ServerClock::Steady now) const
{
    // Exactly two seconds after giving up the slot still counts.
    return slot == m_formerSlot && now - m_gaveUpAt <= FORMER_SLOT_GRACE;
}

} // namespace KestrelServer

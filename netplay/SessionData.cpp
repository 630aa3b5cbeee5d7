/*
 * Keeps one client's view of its room current from the server's messages. The constructor seeds
 * slots, counts and latency, then attaches OnMessage to the link. From there each known message is
 * decoded, overwrites the fields it carries with the server's own values, and is passed on as
 * events through the EventManager and as a notice through the ActivityTracker. Shutdown ends the
 * flow by detaching, and the destructor runs it too.
 */
#include "netplay/SessionData.h"

#include "engine/OakUtils.h"
#include "net/ID.h"
#include "net/messages/PlayerLeft.h"
#include "net/messages/PlayerToSpecator.h"
#include "net/messages/SpectatorJoined.h"
#include "net/messages/SpectatorLeft.h"
#include "net/messages/SpectatorToPlayer.h"
#include "shell/ActivityTracker.h"
#include "shell/EventManager.h"

#include <algorithm>
#include <cmath>

namespace {

// With no EventManager in place the event is dropped, not kept for later.
void Raise(EventIndex event, std::int32_t value)
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(event, value);
    }
}

template <class Message>
std::optional<Message> Decode(std::span<const std::uint8_t> data)
{
    // On an empty result the handlers return before they touch a field, so a malformed message
    // leaves the session as it was.
    std::optional<Message> message = Message::FromBytes(data);
    if (!message) {
        OakUtils::LogWarning("A malformed room message was dropped (id " + std::to_string(Message::MESSAGE_ID) + ")");
    }
    return message;
}

} // namespace

SessionData::SessionData(std::shared_ptr<ServerLink> server, std::span<const std::int32_t> playerSlots, std::int32_t numSpectators,
                         std::int32_t hostClientID)
    : m_server(std::move(server))
{
    UpdateSlots(playerSlots);
    SlotsUpdated();
    m_spectatorCount = numSpectators;
    m_hostClientID = hostClientID;
    // Without an existing link the client ID stays 0 and the latency stays at
    // DEFAULT_SESSION_LATENCY.
    if (m_server && m_server->Exists()) {
        m_sessionLatency = m_server->AveragePing();
        m_clientID = m_server->ClientID();
        // The handler holds a bare `this`, and `this` is also the key it is detached by, so it
        // must be gone before the object is.
        m_server->AttachMessages(this, [this](std::uint8_t message, std::span<const std::uint8_t> data) { OnMessage(message, data); });
    }
    // A session made while another is current still follows the room, but Instance() keeps
    // returning the first one.
    if (!s_instance) {
        s_instance = this;
    }
}

SessionData::~SessionData()
{
    Shutdown();
}

void SessionData::Shutdown()
{
    if (m_server && m_server->Exists()) {
        m_server->DetachMessages(this);
    }
    // A session that never became current must not clear the one that is.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

void SessionData::UpdateSlots(std::span<const std::int32_t> slots)
{
    // The copy below writes through begin() without growing the vector, so the sizes have to match
    // first.
    if (m_playerSlots.size() != slots.size()) {
        m_playerSlots = std::vector<std::int32_t>(slots.size());
    }
    std::copy(slots.begin(), slots.end(), m_playerSlots.begin());
}

std::int32_t SessionData::SessionInputLatency() const
{
    // The sum of both latencies times 60 / 2000, rounded up, plus one step. A base of 150 and a
    // ping of 50 give 200, then 6, then 7 steps; 0 and 0 give 1, which is raised to 4; 400 and 100
    // give 16, which is cut to 12.
    std::int32_t ping = m_server && m_server->Exists() ? m_server->AveragePing() : 0;
    // In double: the room's latency comes from the server and may be any int.
    double steps = (static_cast<double>(m_sessionLatency) + ping) * 60.0 / 2000.0;
    double latency = std::ceil(steps) + 1.0;
    // Clamped while still a double: converting a value outside the int range would be undefined.
    return static_cast<std::int32_t>(std::clamp(latency, static_cast<double>(MINIMUM_SESSION_INPUT_LATENCY),
                                                static_cast<double>(MAXIMUM_SESSION_INPUT_LATENCY)));
}

void SessionData::OnMessage(std::uint8_t message, std::span<const std::uint8_t> data)
{
    switch (message) {
    case Kestrel::ID::SpectatorJoined: SpectatorJoined(data); break;
    case Kestrel::ID::SpectatorLeft: SpectatorLeft(data); break;
    case Kestrel::ID::PlayerLeft: PlayerLeft(data); break;
    case Kestrel::ID::SpectatorToPlayer: SpectatorToPlayer(data); break;
    case Kestrel::ID::PlayerToSpecator: PlayerToSpecator(data); break;
    default: break;
    }
}

void SessionData::SpectatorJoined(std::span<const std::uint8_t> data)
{
    auto joined = Decode<Kestrel::SpectatorJoined>(data);
    if (!joined) {
        return;
    }
    // The message carries the new total, not a change, so a repeated message cannot make the count
    // drift.
    m_spectatorCount = joined->numSpectators;
    // The local client's own arrival updates the count but is not announced to it.
    if (joined->clientID != m_clientID) {
        QueueMessage("A spectator has joined the room.");
    }
}

void SessionData::SpectatorLeft(std::span<const std::uint8_t> data)
{
    auto left = Decode<Kestrel::SpectatorLeft>(data);
    if (!left) {
        return;
    }
    m_spectatorCount = left->numSpectators;
    QueueMessage("A spectator has left the room.");
}

void SessionData::PlayerLeft(std::span<const std::uint8_t> data)
{
    auto left = Decode<Kestrel::PlayerLeft>(data);
    if (!left) {
        return;
    }
    UpdateSlots(left->playerSlots);
    m_sessionLatency = left->baseLatency;
    std::string name = m_server ? m_server->GetClientName(left->clientID) : std::to_string(left->clientID);
    SlotsUpdated();
    QueueMessage("Player " + name + " has left the game.");
}

void SessionData::SpectatorToPlayer(std::span<const std::uint8_t> data)
{
    auto player = Decode<Kestrel::SpectatorToPlayer>(data);
    if (!player) {
        return;
    }
    UpdateSlots(player->playerSlots);
    m_spectatorCount = player->numSpectators;
    m_sessionLatency = player->baseLatency;
    if (m_server) {
        // PlayerLeft and PlayerToSpecator look names up by client ID, so the name is recorded when
        // the player joins.
        m_server->AddClientName(player->clientID, player->playerName);
    }
    if (player->clientID == m_clientID) {
        // Searches the slots just copied from the message, so UpdateSlots has to run first. If the
        // local client is not among them, its slot stays unchanged and no event is raised.
        auto slot = std::find(m_playerSlots.begin(), m_playerSlots.end(), m_clientID);
        if (slot != m_playerSlots.end()) {
            auto index = static_cast<std::int32_t>(slot - m_playerSlots.begin());
            Raise(EventIndex::GAME_SLOT_TAKEN, index);
            m_localSlot = index;
        }
    }
    QueueMessage(player->playerName + " has joined the game. Good luck!");
    SlotsUpdated();
}

void SessionData::PlayerToSpecator(std::span<const std::uint8_t> data)
{
    auto spectator = Decode<Kestrel::PlayerToSpecator>(data);
    if (!spectator) {
        return;
    }
    UpdateSlots(spectator->playerSlots);
    m_spectatorCount = spectator->numSpectators;
    m_sessionLatency = spectator->baseLatency;
    if (spectator->clientID == m_clientID) {
        // Set before the event is raised, so a listener that asks IsPlayerActive() already gets
        // false.
        m_localSlot = PLAYER_SLOT_SPECTATE;
        Raise(EventIndex::GAME_SWAP_TO_SPECTATE, 0);
    }
    std::string name = m_server ? m_server->GetClientName(spectator->clientID) : std::to_string(spectator->clientID);
    SlotsUpdated();
    QueueMessage(name + " switched to spectator.");
}

void SessionData::SlotsUpdated() const
{
    // The event carries only the number of slots; who holds them is read from PlayerSlots().
    Raise(EventIndex::GAME_PLAYER_SLOTS_UPDATED, static_cast<std::int32_t>(m_playerSlots.size()));
}

void SessionData::QueueMessage(const std::string& message)
{
    OakUtils::Log(message);
    if (ActivityTracker* tracker = ActivityTracker::Instance()) {
        tracker->QueueMessage(message);
    }
}

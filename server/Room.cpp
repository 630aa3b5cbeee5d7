/*
 * Keeps who is in a room, who holds each slot and who waits for launch data, and turns clock ticks
 * into frame steps. The client pointers in its lists are not owned, so a client must go through
 * Remove before it is destroyed. Add comes before TakeSlot, because the spectator count is the
 * members less the slot holders.
 */
#include "server/Room.h"

#include "net/WireField.h"
#include "server/Client.h"

#include <algorithm>
#include <utility>

namespace KestrelServer {

// Slot lists travel as the wire's arrays, which hold at most that many.
static_assert(Room::MAX_PLAYERS <= int(Kestrel::WireField::MAX_SLOTS));

// Fields are initialised in the order the class declares them: m_slots takes its size from m_game
// and m_seatedAt from m_slots, so reordering the declarations would break this.
Room::Room(std::int32_t roomId, Game game, const Client& host, std::int64_t startTicks, std::size_t maxInputHistory)
    : m_roomId(roomId)
    , m_game(std::move(game))
    , m_hostClientId(host.ClientId())
    , m_startTicks(startTicks)
    , m_slots(std::size_t(m_game.maxPlayers), nullptr)
    , m_seatedAt(m_slots.size(), 0)
    , m_timeline(maxInputHistory)
{
}

std::int32_t Room::StepAt(std::int64_t utcTicks) const
{
    // A time before the room's start counts as step 0, so no step is negative.
    std::int64_t elapsed = std::max<std::int64_t>(0, utcTicks - m_startTicks);
    // Multiplying first keeps the part of a second: half a second gives step 30, where dividing
    // first would give 0.
    return std::int32_t(elapsed * STEPS_PER_SECOND / ServerClock::TICKS_PER_SECOND);
}

void Room::Add(Client& client)
{
    m_members.push_back(&client);
}

void Room::Remove(Client& client)
{
    FreeSlot(client);
    std::erase(m_members, &client);
    std::erase(m_waiting, &client);
    // A departed supplier can no longer answer, so the ask and its deadline end here; the clients
    // still waiting stay listed for another supplier.
    if (m_askedSupplier == &client) {
        EndAsk();
    }
}

int Room::SlotOf(const Client& client) const
{
    auto slot = std::find(m_slots.begin(), m_slots.end(), &client);
    return slot == m_slots.end() ? -1 : int(slot - m_slots.begin());
}

bool Room::IsFree(int slot) const
{
    return slot >= 0 && slot < int(m_slots.size()) && m_slots[std::size_t(slot)] == nullptr;
}

// The slot must have passed IsFree, since a holder found here would be overwritten without notice.
// The former slot is freed first, so a client never holds two.
int Room::TakeSlot(Client& client, int slot)
{
    int former = FreeSlot(client);
    m_slots.at(std::size_t(slot)) = &client;
    // The number only grows, so moving counts as a new seating: if A takes slot 0 (1), B slot 1
    // (2) and A then moves to slot 2 (3), PlayersBySeat gives B, A.
    m_seatedAt[std::size_t(slot)] = ++m_seatings;
    return former;
}

int Room::FreeSlot(const Client& client)
{
    int slot = SlotOf(client);
    if (slot >= 0) {
        m_slots[std::size_t(slot)] = nullptr;
    }
    return slot;
}

int Room::PlayerCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Client* c) { return c != nullptr; }));
}

std::vector<std::int32_t> Room::PlayerSlots() const
{
    std::vector<std::int32_t> slots;
    for (const Client* holder : m_slots) {
        // Free slots keep their place as -1, so that an index in the list is the slot number.
        slots.push_back(holder ? holder->ClientId() : -1);
    }
    return slots;
}

std::int32_t Room::BaseLatency() const
{
    int latency = 0;
    for (const Client* holder : m_slots) {
        if (holder) {
            latency = std::max(latency, holder->Latency());
        }
    }
    return latency;
}

std::vector<std::int32_t> Room::PlayersBySeat() const
{
    std::vector<std::size_t> seated;
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (m_slots[slot]) {
            seated.push_back(slot);
        }
    }
    std::sort(seated.begin(), seated.end(), [&](std::size_t a, std::size_t b) { return m_seatedAt[a] < m_seatedAt[b]; });
    std::vector<std::int32_t> players;
    for (std::size_t slot : seated) {
        players.push_back(m_slots[slot]->ClientId());
    }
    return players;
}

Client* Room::Member(std::int32_t clientId) const
{
    auto found = std::find_if(m_members.begin(), m_members.end(), [&](const Client* c) { return c->ClientId() == clientId; });
    return found == m_members.end() ? nullptr : *found;
}

Kestrel::RoomDefinition Room::Definition() const
{
    Kestrel::RoomDefinition definition;
    definition.roomID = m_roomId;
    definition.roomName = m_game.roomName;
    definition.romName = m_game.romName;
    definition.roomFlags = m_game.roomFlags;
    definition.numPlayers = std::uint8_t(PlayerCount());
    definition.numSpectators = SpectatorCount();
    return definition;
}

Kestrel::JoinRoomSuccess Room::JoinMessage() const
{
    Kestrel::JoinRoomSuccess message;
    message.roomID = m_roomId;
    message.hostClientID = m_hostClientId;
    message.romName = m_game.romName;
    message.roomFlags = m_game.roomFlags;
    message.roomStartTime = m_startTicks;
    message.playerSlots = PlayerSlots();
    for (const Client* holder : m_slots) {
        // The names run parallel to playerSlots, so a free slot still needs its empty entry.
        message.playerNames.push_back(holder ? holder->Name() : std::string());
    }
    message.numSpectators = SpectatorCount();
    message.baseLatency = BaseLatency();
    return message;
}

void Room::AddWaiting(Client& client)
{
    if (std::find(m_waiting.begin(), m_waiting.end(), &client) == m_waiting.end()) {
        m_waiting.push_back(&client);
    }
}

std::vector<Client*> Room::TakeWaiting()
{
    // The ask served the clients now being taken, so it ends with them and the next one to wait
    // starts afresh.
    EndAsk();
    return std::exchange(m_waiting, {});
}

Client* Room::FindSupplier() const
{
    for (Client* member : m_members) {
        // A member that is itself waiting has no current state to give. Of the others, the one
        // that entered first is chosen, as m_members keeps the order of entry.
        if (member->IsSupplier() && std::find(m_waiting.begin(), m_waiting.end(), member) == m_waiting.end()) {
            return member;
        }
    }
    return nullptr;
}

void Room::Ask(Client& supplier, ServerClock::Steady deadline)
{
    m_askedSupplier = &supplier;
    m_askDeadline = deadline;
}

void Room::EndAsk()
{
    m_askedSupplier = nullptr;
    m_askDeadline.reset();
}

} // namespace KestrelServer

#pragma once

#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/RoomDefinition.h"
#include "server/InputTimeline.h"
#include "server/ServerClock.h"
#include "server/SyncHashes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KestrelServer {

class Client;

// One room: its game, its clients (each a spectator or the holder of one player slot),
// its clock, its input timeline, and the clients waiting for its launch data.
class Room {
public:
    static constexpr int MAX_PLAYERS = InputTimeline::SLOT_COUNT;
    // Frame steps run at 60 a second on every client, whatever the game's own rate.
    static constexpr std::int64_t STEPS_PER_SECOND = 60;

    struct Game {
        std::string roomName;
        std::string romName;
        std::uint8_t roomFlags = 0;
        int maxPlayers = 1;
    };

    Room(std::int32_t roomId, Game game, const Client& host, std::int64_t startTicks, std::size_t maxInputHistory);

    std::int32_t RoomId() const { return m_roomId; }
    const std::string& RoomName() const { return m_game.roomName; }
    const std::string& RomName() const { return m_game.romName; }
    int MaxPlayers() const { return m_game.maxPlayers; }

    // The step that the room's clock shows at `utcTicks`.
    std::int32_t StepAt(std::int64_t utcTicks) const;

    // Every client enters as a spectator. Removing a client frees its slot and takes it
    // off the launch-data waiting list.
    void Add(Client& client);
    void Remove(Client& client);
    const std::vector<Client*>& Members() const { return m_members; }
    bool IsEmpty() const { return m_members.empty(); }

    // The slot a client holds, or -1.
    int SlotOf(const Client& client) const;
    // True when the slot is one of the room's and nobody holds it.
    bool IsFree(int slot) const;
    // The client takes a free slot, giving up the one it held; the slot it gave up, or -1.
    int TakeSlot(Client& client, int slot);
    // The client gives up its slot; the slot, or -1 when it held none.
    int FreeSlot(const Client& client);

    int PlayerCount() const;
    int SpectatorCount() const { return int(m_members.size()) - PlayerCount(); }
    // The client id in each slot, -1 for a free one.
    std::vector<std::int32_t> PlayerSlots() const;
    // The highest latency that the room's players report, in milliseconds; 0 without players.
    std::int32_t BaseLatency() const;
    // The client ids of the players, the one seated longest first.
    std::vector<std::int32_t> PlayersBySeat() const;
    // The member with this client id, or null.
    Client* Member(std::int32_t clientId) const;

    SyncHashes& Hashes() { return m_hashes; }

    InputTimeline& Timeline() { return m_timeline; }
    const InputTimeline& Timeline() const { return m_timeline; }

    Kestrel::RoomDefinition Definition() const;
    Kestrel::JoinRoomSuccess JoinMessage() const;

    // Launch data: the clients waiting for it, and the supplier asked for a restore frame.
    void AddWaiting(Client& client);
    const std::vector<Client*>& Waiting() const { return m_waiting; }
    std::vector<Client*> TakeWaiting();
    // A member that offers restore frames and is not waiting itself; none when there is none.
    Client* FindSupplier() const;
    Client* AskedSupplier() const { return m_askedSupplier; }
    std::optional<ServerClock::Steady> AskDeadline() const { return m_askDeadline; }
    void Ask(Client& supplier, ServerClock::Steady deadline);
    void EndAsk();

private:
    std::int32_t m_roomId;
    Game m_game;
    std::int32_t m_hostClientId;
    std::int64_t m_startTicks;
    std::vector<Client*> m_members;
    std::vector<Client*> m_slots;
    // When each slot was taken, counted in seatings: the lower, the longer seated.
    std::vector<std::uint64_t> m_seatedAt;
    std::uint64_t m_seatings = 0;
    InputTimeline m_timeline;
    std::vector<Client*> m_waiting;
    Client* m_askedSupplier = nullptr;
    std::optional<ServerClock::Steady> m_askDeadline;
    SyncHashes m_hashes;
};

} // namespace KestrelServer

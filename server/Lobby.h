#pragma once

#include "net/AnyMessage.h"
#include "server/Client.h"
#include "server/IdCounter.h"
#include "server/LobbyLimits.h"
#include "server/Outbox.h"
#include "server/Room.h"
#include "server/ServerClock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <unordered_map>

namespace KestrelServer {

// The lobby and relay: what the server does with every client's messages, apart from
// any transport. Connections come in as numbers and messages as bytes; what goes out
// goes to an Outbox. It is not thread-safe: the server makes one call at a time.
class Lobby {
public:
    // Clients keep the states of this many steps behind their clock to replay from, so
    // input relayed to them must reach them before its step is that old.
    static constexpr std::int32_t CLIENT_ROLLBACK_STEPS = 60;
    // What a relayed record loses on its way besides the network: the displayed frame in
    // which the client takes it in, and the error of the client's clock.
    static constexpr std::int32_t REPAIR_MARGIN_STEPS = 3;
    // Input further ahead than this (10 s) is dropped.
    static constexpr std::int32_t MAX_STEPS_AHEAD = 10 * std::int32_t(Room::STEPS_PER_SECOND);
    // A leaving player's buttons are released this many steps ahead of the room's clock.
    static constexpr std::int32_t RELEASE_LEAD_STEPS = 5;
    static constexpr std::size_t MAX_RESTORE_DATA = 16 * 1024 * 1024;
    // Every message a client sends but a restore frame fits in this many bytes.
    static constexpr std::size_t MAX_MESSAGE = 1024;
    static constexpr std::size_t MAX_RESTORE_FRAME_MESSAGE = 9 + MAX_RESTORE_DATA;
    // What a transport takes from a connection: a message over MAX_MESSAGE is counted as
    // a bad one, one over this ends the connection. A client asked for a restore frame
    // may send one a little over its limit, which is refused without costing it its place.
    static constexpr std::size_t SMALL_TRANSPORT_MESSAGE = 16 * MAX_MESSAGE;
    static constexpr std::size_t LARGE_TRANSPORT_MESSAGE = MAX_RESTORE_FRAME_MESSAGE + 1024 * 1024;
    // A step waits this long past the room's clock for every player's sync hash (players
    // send it once the step is settled, about a second behind), then is judged on the
    // hashes it has. Hashes for older steps are ignored.
    static constexpr std::int32_t SYNC_HASH_WAIT_STEPS = 2 * std::int32_t(Room::STEPS_PER_SECOND);
    // A connection must send its NewConnection within this time.
    static constexpr std::chrono::seconds INTRODUCTION_TIMEOUT{10};
    // A client that sends nothing (clients send a heartbeat every 1.5 s) for this long is gone.
    static constexpr std::chrono::seconds SILENCE_TIMEOUT{30};

    struct Counters {
        std::size_t clients = 0;
        std::size_t rooms = 0;
        std::uint64_t messagesIn = 0;
        std::uint64_t messagesOut = 0;
        // Messages not acted on, the bad ones included.
        std::uint64_t dropped = 0;
        // Malformed, oversized and over-the-rate messages.
        std::uint64_t bad = 0;
    };

    using LogLine = std::function<void(const std::string&)>;

    Lobby(LobbyLimits limits, Outbox& outbox, const ServerClock& clock, LogLine log);
    ~Lobby();

    // A transport connection opened; `keyAccepted` is false when its connection key was wrong.
    void Connect(ConnectionId connection, std::string origin, bool keyAccepted);
    // A message that arrived at `arrivedAt`: its sender's rate is counted by arrival, so a
    // server that falls behind and then handles a backlog at once does not take honest
    // clients for flooders.
    void Receive(ConnectionId connection, std::span<const std::uint8_t> message, ServerClock::Steady arrivedAt);
    // A message that arrives now.
    void Receive(ConnectionId connection, std::span<const std::uint8_t> message);
    // The transport refused a message too large for it; counted as an oversized one.
    void ReceiveOversized(ConnectionId connection);
    // A message the protocol does not carry (a WebSocket text frame); counted as a bad one.
    void ReceiveUnusable(ConnectionId connection, const std::string& what);
    // The transport has heard nothing from the connection for a while: a player's held
    // buttons are released, so that the others do not play on against them. The client
    // keeps its slot and its connection: it may only be stalled (a phone asleep).
    void Quiet(ConnectionId connection);
    // The transport connection closed (also after the lobby closed it).
    void Disconnect(ConnectionId connection);
    // Timeouts; called a few times a second.
    void Tick();
    // Closes every connection, for the server's shutdown.
    void CloseAll();

    Counters GetCounters() const;
    // The largest message a transport has to carry to clients.
    std::size_t MaxOutgoingMessage() const;
    // Every client and room refers to the others as they should.
    bool IsConsistent() const;

private:
    template <class Message>
    void Handle(Client& client, const Message& message);
    void Handle(Client& client, const Kestrel::BareMessage& message);
    void Handle(Client& client, const Kestrel::NewConnection& message);
    void Handle(Client& client, const Kestrel::HeartBeat& message);
    void Handle(Client& client, const Kestrel::CreateRoom& message);
    void Handle(Client& client, const Kestrel::TryJoinRoom& message);
    void Handle(Client& client, const Kestrel::TryTakeSlot& message);
    void Handle(Client& client, const Kestrel::InputSync& message);
    // The full step of the sender's record, or none when it is not its slot's to send.
    std::optional<Kestrel::InputData> RoomRecord(const Client& client, const Kestrel::InputSync& message) const;
    // A second copy (the one sent unreliably, or the reliable one) of input already
    // taken: dropped unrelayed, and not counted against the sender's message rate.
    bool IsRepeatedInput(const Client& client, std::span<const std::uint8_t> bytes) const;
    // Steps behind the room's clock beyond which the room's other clients could no
    // longer replay from the sender's input when it reached them.
    std::int32_t OldInputLimit(const Room& room, const Client& sender) const;
    // Input the room did not take: its sender has it in its own game, so it is told the
    // word the room has (and the others play) at that step, lest its game differ.
    void SendRoomWord(const Room& room, const Client& client, const Kestrel::InputData& refused);
    void Handle(Client& client, const Kestrel::RestoreFrame& message);
    void Handle(Client& client, const Kestrel::SendSyncHash& message);

    void SendRoomList(Client& client);
    // A room was made, changed its players or spectators, or went: the list is stale.
    void RoomsChanged() { m_roomList.reset(); }
    void SpectateGame(Client& client);
    void RequestLaunchData(Client& client);
    void OfferRestoreFrames(Client& client);
    void LeaveRoom(Client& client);
    void RemoveRoom(Room& room);
    // Records and relays input 0 for the slot, after its last record and a few steps
    // ahead of the room's clock, unless the slot's buttons are all up already.
    void ReleaseInput(Room& room, int slot);
    void AskForLaunchData(Room& room);
    void RefuseRestoreFrame(Client& client, const std::string& why);
    void AllowRestoreFrame(Client& client, bool allowed);
    void SendLaunchData(Room& room, std::int32_t restoreStep, std::vector<std::uint8_t> restoreData);
    // Tells each player whose sync hash differs from the room's for a judged step.
    void JudgeSyncHashes(Room& room);
    std::string Names(const Room& room, const std::vector<std::int32_t>& clientIds) const;

    // When a message counts against its sender's rate.
    ServerClock::Steady RateTime(const Client& client, std::span<const std::uint8_t> bytes, ServerClock::Steady arrivedAt) const;
    // Counts a message not acted on.
    void Ignore();
    // Counts a bad message; a client that sends too many is disconnected.
    void Bad(Client& client, const std::string& what);
    void Drop(Client& client, const std::string& reason);
    // Answers a refused introduction with `answer` and closes the connection after it.
    void Deny(Client& client, std::uint8_t answer);
    void Forget(Client& client);
    // An identifier no client now connected has.
    std::int32_t NewClientId();

    template <class Message>
    void Send(const Client& client, const Message& message);
    void SendBytes(const Client& client, const SharedBytes& bytes);
    template <class Message>
    void SendToRoom(const Room& room, const Message& message, const Client* except = nullptr);
    // Reliably and, for clients on links that lose datagrams, also as a copy that is not
    // held up behind a lost message.
    void SendBothWays(const Client& client, const SharedBytes& bytes);

    Client* Find(ConnectionId connection) const;
    std::string Who(const Client& client) const;
    void Log(const std::string& line) const;

    LobbyLimits m_limits;
    Outbox& m_outbox;
    const ServerClock& m_clock;
    LogLine m_log;
    std::unordered_map<ConnectionId, std::unique_ptr<Client>> m_clients;
    std::map<std::int32_t, std::unique_ptr<Room>> m_rooms;
    // The encoded RoomList, built when asked for after the rooms changed.
    SharedBytes m_roomList;
    IdCounter m_clientIds;
    IdCounter m_roomIds;
    std::random_device m_keySource;
    Counters m_counters;
};

} // namespace KestrelServer

/*
 * Keeps the connected clients and their game rooms and turns each received message into changes of
 * that state and answers through the outbox. Receive filters by repetition, rate, size and form,
 * then dispatches the decoded message to the Handle overload for its type. Rooms and clients point
 * at each other, so joining and leaving update both sides together, and a change to the room list
 * is followed by RoomsChanged. Player input goes into the room's timeline before it is relayed,
 * and a joiner is launched from that timeline plus, if a member supplies one, a saved state. Tick
 * must be called regularly, as the timeouts are enforced there.
 */
#include "server/Lobby.h"

#include "server/NameRules.h"

#include <algorithm>
#include <memory>
#include <span>
#include <type_traits>

namespace KestrelServer {

using namespace Kestrel;

namespace {

// One more than the mask, so the number of distinct wire steps: 16777216 for 24 bits. A distance
// between two steps is known only modulo this.
constexpr std::int32_t WIRE_STEPS = InputData::WIRE_STEP_MASK + 1;

// The full step that a wire step (its low 24 bits) stands for: the one nearest the
// room's clock.
std::int32_t UnwrapStep(std::int32_t wireStep, std::int32_t clock)
{
    // The mask gives the distance forward from the clock, and a distance of half the range or more
    // is read as a step behind it. With clock 16777220 and wire step 2 the masked offset is
    // 16777214, which becomes -2 and gives step 16777218. Near the start of a room the result can
    // be negative: clock 5 and wire step 16777215 give -1.
    std::int32_t offset = (wireStep - clock) & InputData::WIRE_STEP_MASK;
    if (offset >= WIRE_STEPS / 2) {
        offset -= WIRE_STEPS;
    }
    return clock + offset;
}

// The message's bytes, written straight into the shared block where the message can.
template <class Message>
SharedBytes Encoded(const Message& message)
{
    // Chosen at compile time for each message type. One with EncodeInto is written in place, so
    // GetDataSize must match what it writes; another type is encoded on its own first and the
    // result is handed to the shared block.
    if constexpr (requires(std::span<std::uint8_t> buffer) { message.EncodeInto(buffer, 0); }) {
        auto bytes = std::make_shared<MessageBytes>(std::size_t(message.GetDataSize()));
        message.EncodeInto(std::span(bytes->data(), bytes->size()), 0);
        return bytes;
    } else {
        return std::make_shared<const MessageBytes>(message.Encode());
    }
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

// A message only the server sends.
template <class Message>
void Lobby::Handle(Client& client, const Message&)
{
    // Overload resolution comes here just for decoded types that have no Handle of their own, so a
    // new client message without an overload would compile and be counted as bad.
    Bad(client, "a message only the server sends");
}

template <class Message>
void Lobby::Send(const Client& client, const Message& message)
{
    SendBytes(client, Encoded(message));
}

// Encodes once and shares the block between all receivers. Input goes out both ways, other
// messages once. A null `except` leaves nobody out.
template <class Message>
void Lobby::SendToRoom(const Room& room, const Message& message, const Client* except)
{
    auto bytes = Encoded(message);
    for (const Client* member : room.Members()) {
        if (member != except) {
            if constexpr (std::is_same_v<Message, InputSync>) {
                SendBothWays(*member, bytes);
            } else {
                SendBytes(*member, bytes);
            }
        }
    }
}

Lobby::Lobby(LobbyLimits limits, Outbox& outbox, const ServerClock& clock, LogLine log)
    : m_limits(limits), m_outbox(outbox), m_clock(clock), m_log(std::move(log))
{
}

Lobby::~Lobby() = default;

void Lobby::Connect(ConnectionId connection, std::string origin, bool keyAccepted)
{
    // Refused before a Client exists, so the connection gets no answer, just the close, and later
    // calls for it find nothing.
    if (int(m_clients.size()) >= m_limits.maxClients) {
        Log("connection " + std::to_string(connection) + " (" + origin + ") refused: the server is full");
        m_outbox.Close(connection);
        return;
    }
    // The client is held by pointer because rooms keep plain Client pointers, which must stay good
    // while the map changes. `origin` is moved from here on, so the log lines below read it from
    // the client.
    auto client = std::make_unique<Client>(connection, std::move(origin), keyAccepted, m_limits, m_clock.SteadyNow());
    Client& added = *m_clients.emplace(connection, std::move(client)).first->second;
    // The client is registered even with a wrong key, since Deny needs one to send the answer to
    // and then forget.
    if (!keyAccepted) {
        Log("connection " + std::to_string(connection) + " (" + added.Origin() + ") refused: wrong connection key");
        return Deny(added, ID::ConnectionDeniedKey);
    }
    Log("connection " + std::to_string(connection) + " opened (" + added.Origin() + ")");
}

void Lobby::Receive(ConnectionId connection, std::span<const std::uint8_t> bytes)
{
    Receive(connection, bytes, m_clock.SteadyNow());
}

// The arrival time matters for the rate alone; the client counts as heard at the time of
// processing. After a Bad the client may be gone, so each refusal returns at once.
void Lobby::Receive(ConnectionId connection, std::span<const std::uint8_t> bytes, ServerClock::Steady arrivedAt)
{
    Client* client = Find(connection);
    if (!client) {
        return;
    }
    ++m_counters.messagesIn;
    client->Heard(m_clock.SteadyNow());
    // Checked before a token is taken, so a second copy of input that the timeline already holds
    // costs the sender nothing of its rate.
    if (IsRepeatedInput(*client, bytes)) {
        return Ignore();
    }
    if (!client->TakeMessageToken(RateTime(*client, bytes, arrivedAt))) {
        return Bad(*client, "a message over the rate");
    }
    if (bytes.empty()) {
        return Bad(*client, "an empty message");
    }
    // The larger size holds just for a RestoreFrame from a client that is allowed to send one;
    // from another client the same message is measured against MAX_MESSAGE. The first byte may be
    // read here because empty messages have returned above.
    bool restoreFrame = bytes[0] == ID::RestoreFrame && client->MaySendRestoreFrame();
    if (bytes.size() > (restoreFrame ? MAX_RESTORE_FRAME_MESSAGE : MAX_MESSAGE)) {
        // A supplier's frame that is too large is refused without counting as a bad message, and
        // the waiting joiners are served without it.
        if (restoreFrame) {
            return RefuseRestoreFrame(*client, std::to_string(bytes.size()) + " bytes, over the limit");
        }
        return Bad(*client, "an oversized message");
    }
    auto message = DecodeMessage(bytes);
    if (!message) {
        return Bad(*client, "a malformed message");
    }
    // Until a client has introduced itself, whatever else it sends is dropped without an answer
    // and without counting as bad.
    if (!client->KeyAccepted() || (!client->IsIntroduced() && !std::holds_alternative<NewConnection>(*message))) {
        return Ignore();
    }
    std::visit([&](const auto& decoded) { Handle(*client, decoded); }, *message);
}

// Input stands for a frame step. A backlog of it that arrives at once (a sender's
// reliable-UDP library resends together what the server left unacknowledged while it
// was behind) counts at the times of its steps, never later than it arrived; a client
// cannot send input for more steps than the clock has run, so a flood is still caught.
ServerClock::Steady Lobby::RateTime(const Client& client, std::span<const std::uint8_t> bytes, ServerClock::Steady arrivedAt) const
{
    // Other messages, input outside a room and input that cannot be read count at their arrival.
    Room* room = client.CurrentRoom();
    if (!room || bytes.empty() || bytes[0] != ID::InputSync) {
        return arrivedAt;
    }
    auto sync = InputSync::FromBytes(bytes);
    if (!sync) {
        return arrivedAt;
    }
    std::int32_t clock = room->StepAt(m_clock.UtcTicks());
    // Widened to 64 bits before subtracting. Input for the clock's own step or a later one gives
    // zero or less and counts at its arrival.
    std::int64_t behind = std::int64_t(clock) - UnwrapStep(sync->input.step, clock);
    if (behind <= 0) {
        return arrivedAt;
    }
    // Goes back one step's length for each step behind. Were there 60 steps a second, a step would
    // be 16666666 ns and input 30 steps behind would count about half a second ago. The minimum
    // keeps the result from passing the arrival time when the server itself handled the message
    // late.
    auto stepTime = m_clock.SteadyNow() - behind * std::chrono::nanoseconds(1'000'000'000 / Room::STEPS_PER_SECOND);
    return std::min(arrivedAt, std::chrono::time_point_cast<ServerClock::Steady::duration>(stepTime));
}

void Lobby::ReceiveOversized(ConnectionId connection)
{
    Client* client = Find(connection);
    if (!client) {
        return;
    }
    ++m_counters.messagesIn;
    Room* room = client->CurrentRoom();
    if (room && room->AskedSupplier() == client) {
        // The transport ends the connection; the joiners need not wait for the timeout.
        Log("room " + std::to_string(room->RoomId()) + ": " + Who(*client) + " sent more than a restore frame can be");
        SendLaunchData(*room, 0, {});
    }
    // Last, because Bad may drop the client and with it the room used above.
    Bad(*client, "a message too large for the transport");
}

// Counts like a received message that failed to decode: the client was heard and pays a message
// token. Over the rate it is reported for that instead, so one message is never counted as bad
// twice.
void Lobby::ReceiveUnusable(ConnectionId connection, const std::string& what)
{
    Client* client = Find(connection);
    if (!client) {
        return;
    }
    ++m_counters.messagesIn;
    auto now = m_clock.SteadyNow();
    client->Heard(now);
    if (!client->TakeMessageToken(now)) {
        return Bad(*client, "a message over the rate");
    }
    Bad(*client, what);
}

// The connection has already ended, so the client is forgotten without asking the outbox to close
// it. The log line comes first because Forget destroys the client.
void Lobby::Disconnect(ConnectionId connection)
{
    if (Client* client = Find(connection)) {
        Log(Who(*client) + " disconnected");
        Forget(*client);
    }
}

// The client keeps its slot and its place in the room; just its held buttons are let go. WentQuiet
// is noted so that input which then arrives too old can be answered with the room's word instead
// of an error.
void Lobby::Quiet(ConnectionId connection)
{
    Client* client = Find(connection);
    Room* room = client ? client->CurrentRoom() : nullptr;
    int slot = room ? room->SlotOf(*client) : -1;
    if (slot < 0) {
        return;
    }
    Log(Who(*client) + " has gone quiet: the buttons of slot " + std::to_string(slot) + " of room "
        + std::to_string(room->RoomId()) + " are released");
    client->WentQuiet();
    ReleaseInput(*room, slot);
}

void Lobby::Tick()
{
    auto now = m_clock.SteadyNow();
    // Collected first and dropped afterwards, since Drop erases from m_clients and would break the
    // loop over it. A client enters the list once at most, by one of the two rules.
    std::vector<std::pair<Client*, const char*>> expired;
    for (const auto& [connection, client] : m_clients) {
        // Measured from the moment of connecting, so a client cannot stretch this time by sending
        // other messages.
        if (!client->IsIntroduced() && now - client->ConnectedAt() > INTRODUCTION_TIMEOUT) {
            expired.emplace_back(client.get(), "no NewConnection in time");
        } else if (client->IsIntroduced() && now - client->LastHeard() > SILENCE_TIMEOUT) {
            expired.emplace_back(client.get(), "silent for too long");
        }
    }
    for (auto [client, reason] : expired) {
        Drop(*client, reason);
    }
    for (const auto& [roomId, room] : m_rooms) {
        // Relies on a deadline being set only while a supplier is asked, as the log line
        // dereferences the supplier. The joiners are then launched from step 0 without a saved
        // state.
        if (room->AskDeadline() && now >= *room->AskDeadline()) {
            Log("room " + std::to_string(roomId) + ": " + Who(*room->AskedSupplier()) + " sent no restore frame in time");
            SendLaunchData(*room, 0, {});
        }
        // Also judged here, not just when a hash comes in, so that a step whose missing hashes
        // never arrive is still decided once its wait is over.
        JudgeSyncHashes(*room);
    }
}

void Lobby::CloseAll()
{
    Log("closing " + std::to_string(m_clients.size()) + " connections");
    for (const auto& [connection, client] : m_clients) {
        // Cleared before the rooms are destroyed, so that no client is left pointing at one. The
        // members are not sent leave messages, as their connections close as well.
        client->SetRoom(nullptr);
        m_outbox.Close(connection);
    }
    m_rooms.clear();
    m_clients.clear();
    RoomsChanged();
}

Lobby::Counters Lobby::GetCounters() const
{
    // The running counts come from the stored counters; the numbers of clients and rooms are
    // filled into the copy from the maps as they stand.
    Counters counters = m_counters;
    counters.clients = m_clients.size();
    counters.rooms = m_rooms.size();
    return counters;
}

// A worst case worked out from the limits, not from what the lobby holds at the moment. A change
// to the layout of either message has to be followed here.
std::size_t Lobby::MaxOutgoingMessage() const
{
    // A LaunchDataSync with a whole history (each slot may keep one record over the
    // limit) and the largest restore data, or the room list with every room at its
    // longest names (four UTF-8 bytes per UTF-16 unit at most).
    std::size_t launchData = 21 + 6 * (std::size_t(m_limits.maxInputHistory) + Room::MAX_PLAYERS)
        + 4 * Room::MAX_PLAYERS + MAX_RESTORE_DATA;
    std::size_t roomList = std::size_t(m_limits.maxRooms) * (15 + 4 * (NameRules::ROOM_NAME_MAX + NameRules::ROM_NAME_MAX));
    return std::max(launchData, roomList);
}

// Checks the links in both directions: a client's room exists and lists it, and each room's
// members point back at it. A room is never empty, and its waiting clients and asked supplier are
// members. Code that adds, moves or removes clients must keep all of this true between calls.
bool Lobby::IsConsistent() const
{
    for (const auto& [connection, client] : m_clients) {
        Room* room = client->CurrentRoom();
        if (client->Connection() != connection || (room && (!client->IsIntroduced() || !m_rooms.contains(room->RoomId())))) {
            return false;
        }
        if (room && std::find(room->Members().begin(), room->Members().end(), client.get()) == room->Members().end()) {
            return false;
        }
    }
    for (const auto& [roomId, owned] : m_rooms) {
        const Room* room = owned.get();
        const auto& members = room->Members();
        auto isMember = [&](const Client* c) { return std::find(members.begin(), members.end(), c) != members.end(); };
        if (room->IsEmpty() || room->RoomId() != roomId || room->PlayerCount() > room->MaxPlayers()) {
            return false;
        }
        if (std::any_of(members.begin(), members.end(), [&](const Client* c) { return c->CurrentRoom() != room; })
            || !std::all_of(room->Waiting().begin(), room->Waiting().end(), isMember)
            || (room->AskedSupplier() && !isMember(room->AskedSupplier()))) {
            return false;
        }
    }
    return int(m_rooms.size()) <= m_limits.maxRooms && int(m_clients.size()) <= m_limits.maxClients;
}

void Lobby::Handle(Client& client, const BareMessage& message)
{
    switch (message.id) {
    case ID::QueryRoomList:
        return SendRoomList(client);
    case ID::RequestLaunchData:
        return RequestLaunchData(client);
    case ID::LaunchDataReady:
        return OfferRestoreFrames(client);
    case ID::SpectateGame:
        return SpectateGame(client);
    case ID::LeaveGame:
        // LeaveRoom would do nothing without a room; the check is here so that the message is
        // counted as dropped.
        if (!client.CurrentRoom()) {
            return Ignore();
        }
        return LeaveRoom(client);
    case ID::PendingReconnect:
        return Ignore();
    default:
        return Bad(client, "a message only the server sends");
    }
}

void Lobby::Handle(Client& client, const NewConnection& message)
{
    if (client.IsIntroduced()) {
        return Ignore();
    }
    std::string connection = "connection " + std::to_string(client.Connection());
    if (message.apiKey != ID::APIKey) {
        Log(connection + " refused: API key " + std::to_string(message.apiKey));
        return Deny(client, ID::ConnectionDeniedAPI);
    }
    // A name that breaks the rules gets the same answer as a wrong connection key, the reason
    // being given in the log alone. Deny destroys the client, so nothing may touch it after either
    // refusal.
    auto name = NameRules::PlayerName(message.playerName);
    if (!name) {
        Log(connection + " refused: the name is not 3 to 12 characters without control characters");
        return Deny(client, ID::ConnectionDeniedKey);
    }
    // The id must be given before the confirmation is filled in, and from here on the client's
    // other messages are let through.
    client.Introduce(NewClientId(), std::move(*name));
    ConfirmedConnection confirmed;
    confirmed.clientID = client.ClientId();
    // The default distribution covers 0 to 2147483647, so the key is never negative.
    confirmed.key = std::uniform_int_distribution<std::int32_t>()(m_keySource);
    Send(client, confirmed);
    Log(connection + " is " + Who(client));
}

void Lobby::Handle(Client& client, const HeartBeat& message)
{
    // A heartbeat comes twice (its copy and the reliable one): the second is not answered.
    if (!client.TakeHeartbeat(message.clientTimestamp, message.clientLatency)) {
        return Ignore();
    }
    client.ReportLatency(message.clientLatency);
    HeartBeatReply reply;
    reply.clientTimestamp = message.clientTimestamp;
    reply.serverTimestamp = m_clock.UtcTicks();
    SendBothWays(client, Encoded(reply));
}

void Lobby::SendRoomList(Client& client)
{
    if (m_rooms.empty()) {
        return Send(client, BareMessage{ID::NoRoomsFound});
    }
    // The list is encoded at the first request and the same bytes serve later ones. Whatever
    // changes a room's Definition must therefore call RoomsChanged, or clients would be sent the
    // old list.
    if (!m_roomList) {
        RoomList list;
        for (const auto& [roomId, room] : m_rooms) {
            list.rooms.push_back(room->Definition());
        }
        m_roomList = Encoded(list);
    }
    SendBytes(client, m_roomList);
}

void Lobby::Handle(Client& client, const CreateRoom& message)
{
    auto roomName = NameRules::RoomName(message.roomName);
    auto romName = NameRules::RomName(message.romName);
    JoinRoomFailed refused;
    // The refusal names no existing room, so it carries -1.
    refused.roomID = -1;
    if (!roomName || !romName || message.maxPlayers < 1 || message.maxPlayers > Room::MAX_PLAYERS) {
        Log(Who(client) + " asked for a room with bad names or player count");
        return Send(client, refused);
    }
    // After the checks of the request, so a malformed one leaves the client where it is, but
    // before the room limit is tested. With a limit of 1, a client alone in the only room first
    // empties and removes it, and then has a place for the new one. A client refused for the limit
    // has already left its old room.
    LeaveRoom(client);
    if (int(m_rooms.size()) >= m_limits.maxRooms) {
        Log(Who(client) + " asked for a room, but the server has its most rooms");
        return Send(client, refused);
    }
    Room::Game game;
    game.roomName = std::move(*roomName);
    game.romName = std::move(*romName);
    game.roomFlags = message.roomFlags;
    game.maxPlayers = message.maxPlayers;
    std::int32_t roomId = m_roomIds.Next([this](std::int32_t id) { return m_rooms.contains(id); });
    auto room = std::make_unique<Room>(roomId, std::move(game), client, m_clock.UtcTicks(), m_limits.maxInputHistory);
    Room& created = *m_rooms.emplace(roomId, std::move(room)).first->second;
    // Both sides of the link are set before anything is sent.
    created.Add(client);
    client.SetRoom(&created);
    RoomsChanged();
    Log("room " + std::to_string(roomId) + " " + Quoted(created.RoomName()) + " (" + created.RomName() + ", "
        + std::to_string(created.MaxPlayers()) + " players) created by " + Who(client));
    Send(client, created.JoinMessage());
}

void Lobby::Handle(Client& client, const TryJoinRoom& message)
{
    // The search must come after this, since leaving can remove a room. A client alone in a room
    // that asks to join that same room thus finds it gone and gets JoinRoomFailed.
    LeaveRoom(client);
    auto found = m_rooms.find(message.roomID);
    if (found == m_rooms.end()) {
        JoinRoomFailed failed;
        failed.roomID = message.roomID;
        return Send(client, failed);
    }
    Room& room = *found->second;
    room.Add(client);
    client.SetRoom(&room);
    RoomsChanged();
    Log(Who(client) + " joined room " + std::to_string(room.RoomId()));
    Send(client, room.JoinMessage());
    SpectatorJoined joined;
    joined.clientID = client.ClientId();
    joined.numSpectators = room.SpectatorCount();
    // The joiner is left out because its JoinMessage has already told it.
    SendToRoom(room, joined, &client);
}

void Lobby::Handle(Client& client, const TryTakeSlot& message)
{
    Room* room = client.CurrentRoom();
    if (!room || !room->IsFree(message.slotIndex)) {
        // A taken or unknown slot gets no answer.
        return Ignore();
    }
    // With a release recorded at step 1010, the slot is refused while the clock is at 1010 or
    // earlier and can be taken from 1011 on. A slot without records has newest step -1 and does
    // not hold anyone up.
    if (room->Timeline().NewestStep(message.slotIndex) >= room->StepAt(m_clock.UtcTicks())) {
        // The last holder's input and release are still ahead of the clock: a new holder's
        // input would land among them. The slot is free once the clock has passed them.
        return Ignore();
    }
    // A player may move straight from one slot to another; the result is the slot it held before,
    // negative if it was a spectator.
    int former = room->TakeSlot(client, message.slotIndex);
    RoomsChanged();
    if (former >= 0) {
        // Notes when the old slot was given up, which lets RoomRecord still accept input for it
        // that was already on its way.
        client.GaveUpSlot(former, m_clock.SteadyNow());
        ReleaseInput(*room, former);
    }
    Log(Who(client) + " took slot " + std::to_string(message.slotIndex) + " of room " + std::to_string(room->RoomId()));
    SpectatorToPlayer taken;
    taken.clientID = client.ClientId();
    taken.playerName = client.Name();
    taken.numSpectators = room->SpectatorCount();
    taken.playerSlots = room->PlayerSlots();
    taken.baseLatency = room->BaseLatency();
    // Goes to the client too, which learns from it that it has the slot.
    SendToRoom(*room, taken);
}

void Lobby::SpectateGame(Client& client)
{
    Room* room = client.CurrentRoom();
    // Frees the slot and returns it in one step; it is negative when the client was only watching,
    // and then nothing has changed.
    int slot = room ? room->FreeSlot(client) : -1;
    if (slot < 0) {
        return Ignore();
    }
    RoomsChanged();
    client.GaveUpSlot(slot, m_clock.SteadyNow());
    ReleaseInput(*room, slot);
    Log(Who(client) + " gave up slot " + std::to_string(slot) + " of room " + std::to_string(room->RoomId()));
    PlayerToSpecator watching;
    watching.clientID = client.ClientId();
    watching.numSpectators = room->SpectatorCount();
    watching.playerSlots = room->PlayerSlots();
    watching.baseLatency = room->BaseLatency();
    SendToRoom(*room, watching);
}

// Turns a client's input into a record with the full step, or nothing when the slot is not its own
// to play. The caller must have checked that the client is in a room. Late input for a former slot
// passes only while nobody else has taken that slot.
std::optional<InputData> Lobby::RoomRecord(const Client& client, const InputSync& message) const
{
    const Room* room = client.CurrentRoom();
    InputData record = message.input;
    bool holds = room->SlotOf(client) == record.slot;
    // Input that a player sent for its old slot before it heard that it had moved on.
    bool late = !holds && client.RecentlyHeld(record.slot, m_clock.SteadyNow()) && room->IsFree(record.slot);
    if (!holds && !late) {
        return std::nullopt;
    }
    record.step = UnwrapStep(record.step, room->StepAt(m_clock.UtcTicks()));
    return record;
}

// The step and the word must both match. Input with another word for a stored step is no repeat:
// it goes on to the handler, where the timeline refuses it.
bool Lobby::IsRepeatedInput(const Client& client, std::span<const std::uint8_t> bytes) const
{
    if (bytes.empty() || bytes[0] != ID::InputSync || !client.CurrentRoom()) {
        return false;
    }
    std::optional<InputSync> message = InputSync::FromBytes(bytes);
    std::optional<InputData> record = message ? RoomRecord(client, *message) : std::nullopt;
    return record && client.CurrentRoom()->Timeline().Holds(*record);
}

// How many steps behind the clock input may be and still be taken. The other members must be able
// to roll back to it when the relay reaches them, so the slowest of them decides; the sender's own
// latency does not count.
std::int32_t Lobby::OldInputLimit(const Room& room, const Client& sender) const
{
    int longestRoundTrip = 0;
    for (const Client* member : room.Members()) {
        if (member != &sender) {
            longestRoundTrip = std::max(longestRoundTrip, member->Latency());
        }
    }
    // Half the round trip, in whole steps.
    std::int32_t oneWaySteps = std::int32_t((std::int64_t(longestRoundTrip) * Room::STEPS_PER_SECOND + 1999) / 2000);
    return CLIENT_ROLLBACK_STEPS - REPAIR_MARGIN_STEPS - oneWaySteps;
}

void Lobby::Handle(Client& client, const InputSync& message)
{
    Room* room = client.CurrentRoom();
    if (!room) {
        return Ignore();
    }
    std::optional<InputData> taken = RoomRecord(client, message);
    if (!taken) {
        Ignore();
        return Send(client, BareMessage{ID::ErrorGameIncorrectPlayer});
    }
    InputData record = *taken;
    // RoomRecord lets input through for the client's own slot or a former one, so a slot that
    // differs here means the latter.
    bool late = room->SlotOf(client) != record.slot;
    std::int32_t clock = room->StepAt(m_clock.UtcTicks());
    std::int32_t limit = OldInputLimit(*room, client);
    // Negative steps come from unwrapping near the start of the room and are refused however small
    // the distance.
    if (record.step < 0 || record.step < clock - limit) {
        Ignore();
        if (client.IsQuietSinceInput()) {
            // Sent before it went quiet (a stalled client, mostly, that has not run the
            // step yet): refusing it would end a game that can still be put right, so the
            // sender is told the room's word instead and plays that one as the others do.
            Log(Who(client) + " sent input for step " + std::to_string(record.step) + " from before it went quiet; dropped");
            return SendRoomWord(*room, client, record);
        }
        // Once: the client ends its game on the first.
        if (client.TakeOldInputNotice()) {
            Log(Who(client) + " sent input for step " + std::to_string(record.step) + ", " + std::to_string(clock - record.step)
                + " steps behind the clock of room " + std::to_string(room->RoomId()) + " (at most " + std::to_string(limit)
                + " are taken)");
        }
        return Send(client, BareMessage{ID::ErrorGameOldData});
    }
    // Input too far ahead is not stored. The sender is told the word in force at that step and may
    // go on playing, unlike the sender of input that is too old.
    if (record.step > clock + MAX_STEPS_AHEAD) {
        Ignore();
        return SendRoomWord(*room, client, record);
    }
    if (!room->Timeline().Record(record)) {
        // The step has another word already (mostly the release of a player that went
        // quiet), which the others may have played: the sender takes that one too.
        Ignore();
        Log(Who(client) + " sent another word for step " + std::to_string(record.step) + " of slot "
            + std::to_string(record.slot) + "; the room's stands");
        return SendRoomWord(*room, client, record);
    }
    // Reached only for input that the timeline has stored; refused input leaves the client's quiet
    // state as it was.
    client.InputTaken();
    InputSync relayed;
    relayed.input = record;
    SendToRoom(*room, relayed, &client);
    // Late input may fall after the release sent when the slot was given up and would hold its
    // buttons down for good. With a release at step 1010 and a late non-zero word at 1012, a
    // further release goes out at 1013 or later. If the late word lies before 1010, the newest
    // word is still 0 and nothing is sent.
    if (late) {
        ReleaseInput(*room, record.slot);
    }
}

void Lobby::SendRoomWord(const Room& room, const Client& client, const InputData& refused)
{
    InputSync word;
    // WordAt gives the word of the last record not after the step, so there is an answer even when
    // none was recorded for exactly that step: 0 before the first record.
    word.input = {refused.step, refused.slot, room.Timeline().WordAt(refused.slot, refused.step)};
    SendBothWays(client, Encoded(word));
}

void Lobby::OfferRestoreFrames(Client& client)
{
    if (!client.CurrentRoom()) {
        return Ignore();
    }
    client.OfferRestoreFrames();
}

void Lobby::RequestLaunchData(Client& client)
{
    Room* room = client.CurrentRoom();
    if (!room || !client.TakeLaunchDataRequest()) {
        return Ignore();
    }
    // Added before asking, because AskForLaunchData ends the ask when nobody waits. While a
    // supplier is already asked, the client just joins those waiting and shares its answer.
    room->AddWaiting(client);
    if (!room->AskedSupplier()) {
        AskForLaunchData(*room);
    }
}

void Lobby::Handle(Client& client, const RestoreFrame& message)
{
    // The permission is for one frame: it is withdrawn whatever becomes of this one, and a further
    // frame needs a new request.
    AllowRestoreFrame(client, false);
    Room* room = client.CurrentRoom();
    if (!room || room->AskedSupplier() != &client) {
        return Ignore();
    }
    // Restore data over MAX_RESTORE_DATA never gets here: its message is refused before.
    if (message.step > room->StepAt(m_clock.UtcTicks()) + MAX_STEPS_AHEAD) {
        Log("room " + std::to_string(room->RoomId()) + ": refused the restore frame of " + Who(client) + " ("
            + std::to_string(message.data.size()) + " bytes for step " + std::to_string(message.step) + ")");
        Ignore();
        // The waiting clients still get an answer: the input kept from step 0 on, with no saved
        // state.
        return SendLaunchData(*room, 0, {});
    }
    SendLaunchData(*room, message.step, message.data);
}

void Lobby::Handle(Client& client, const SendSyncHash& message)
{
    Room* room = client.CurrentRoom();
    // Spectators are not compared.
    if (!room || room->SlotOf(client) < 0) {
        return Ignore();
    }
    std::int32_t clock = room->StepAt(m_clock.UtcTicks());
    std::int32_t step = message.syncFrame;
    // Hashes count from SYNC_HASH_WAIT_STEPS behind the clock up to the clock itself. The range is
    // tested first, so steps outside it are never recorded.
    if (step < 0 || step > clock || step < clock - SYNC_HASH_WAIT_STEPS
        || !room->Hashes().Record(step, client.ClientId(), message.syncHash)) {
        return Ignore();
    }
    JudgeSyncHashes(*room);
}

// Acts on the steps that can be decided now. Steps in agreement pass silently; for the others each
// differing player is told the hash that was expected. Needs the ids in a verdict to be members of
// the room still, as they are looked up without a check.
void Lobby::JudgeSyncHashes(Room& room)
{
    std::int32_t deadline = room.StepAt(m_clock.UtcTicks()) - SYNC_HASH_WAIT_STEPS;
    for (const SyncHashes::Verdict& verdict : room.Hashes().Decide(room.PlayersBySeat(), deadline)) {
        if (verdict.differing.empty()) {
            continue;
        }
        // Wanted for the log alone: those compared, less those that differ.
        std::vector<std::int32_t> agreeing;
        std::ranges::copy_if(verdict.compared, std::back_inserter(agreeing), [&](std::int32_t id) {
            return std::ranges::find(verdict.differing, id) == verdict.differing.end();
        });
        Log("room " + std::to_string(room.RoomId()) + ": sync hashes differ at step " + std::to_string(verdict.step) + ": "
            + Names(room, verdict.differing) + " differ from " + Names(room, agreeing));
        ErrorHashFailed failed;
        failed.frameNumber = verdict.step;
        failed.expectedHash = verdict.expectedHash;
        for (std::int32_t id : verdict.differing) {
            Client* player = room.Member(id);
            // A player whose game has diverged takes back its offer of restore frames, since its
            // state would carry the difference over to a joiner.
            player->WithdrawRestoreFrames();
            Send(*player, failed);
        }
    }
}

std::string Lobby::Names(const Room& room, const std::vector<std::int32_t>& clientIds) const
{
    std::string names;
    for (std::int32_t id : clientIds) {
        names += (names.empty() ? "" : ", ") + Who(*room.Member(id));
    }
    return names.empty() ? "nobody" : names;
}

void Lobby::LeaveRoom(Client& client)
{
    Room* room = client.CurrentRoom();
    if (!room) {
        return;
    }
    // Read before the client is removed, as is the slot below, because Remove takes it out of the
    // room's records.
    bool wasAsked = room->AskedSupplier() == &client;
    AllowRestoreFrame(client, false);
    int slot = room->SlotOf(client);
    room->Remove(client);
    client.SetRoom(nullptr);
    RoomsChanged();
    Log(Who(client) + " left room " + std::to_string(room->RoomId()));
    // RemoveRoom destroys the room, so it must not be used after this; nobody is left to be told
    // either.
    if (room->IsEmpty()) {
        return RemoveRoom(*room);
    }
    if (slot >= 0) {
        ReleaseInput(*room, slot);
        PlayerLeft left;
        left.clientID = client.ClientId();
        left.playerSlots = room->PlayerSlots();
        left.baseLatency = room->BaseLatency();
        SendToRoom(*room, left);
    } else {
        SpectatorLeft left;
        left.clientID = client.ClientId();
        left.numSpectators = room->SpectatorCount();
        SendToRoom(*room, left);
    }
    // Asks anew for the clients still waiting. The leaver has been removed by now and cannot be
    // chosen again.
    if (wasAsked) {
        AskForLaunchData(*room);
    }
}

void Lobby::RemoveRoom(Room& room)
{
    Log("room " + std::to_string(room.RoomId()) + " removed");
    m_rooms.erase(room.RoomId());
}

void Lobby::ReleaseInput(Room& room, int slot)
{
    InputTimeline& timeline = room.Timeline();
    // Zero also when the slot has no records, so a slot that was never played is not given a
    // release.
    if (timeline.NewestInput(slot) == 0) {
        return;
    }
    InputSync release;
    release.input.slot = std::uint8_t(slot);
    release.input.input = 0;
    // Placed ahead of the clock, and always after the slot's newest record, so the timeline does
    // not refuse it and no recorded press follows it. With clock 1000, a lead of 10 and a newest
    // step of 1020, the release goes to 1021.
    release.input.step = std::max(room.StepAt(m_clock.UtcTicks()) + RELEASE_LEAD_STEPS, timeline.NewestStep(slot) + 1);
    timeline.Record(release.input);
    SendToRoom(room, release);
}

// Starts or restarts the search for a saved state on behalf of the waiting clients. When no member
// can supply one they are launched from step 0 at once.
void Lobby::AskForLaunchData(Room& room)
{
    if (room.Waiting().empty()) {
        return room.EndAsk();
    }
    Client* supplier = room.FindSupplier();
    if (!supplier) {
        return SendLaunchData(room, 0, {});
    }
    room.Ask(*supplier, m_clock.SteadyNow() + m_limits.supplierTimeout);
    // Raised before the request is sent, so that the reply is not cut off by the small transport
    // limit.
    AllowRestoreFrame(*supplier, true);
    Log("room " + std::to_string(room.RoomId()) + ": asked " + Who(*supplier) + " for a restore frame");
    Send(*supplier, BareMessage{ID::RequestRestoreFrame});
}

void Lobby::RefuseRestoreFrame(Client& client, const std::string& why)
{
    Ignore();
    AllowRestoreFrame(client, false);
    Room* room = client.CurrentRoom();
    // A frame from a client that is no longer the one asked is dropped without touching the wait
    // for the present supplier.
    if (!room || room->AskedSupplier() != &client) {
        return;
    }
    Log("room " + std::to_string(room->RoomId()) + ": refused the restore frame of " + Who(client) + " (" + why + ")");
    SendLaunchData(*room, 0, {});
}

// Keeps the client's flag and the transport's limit in step, and calls the outbox only when the
// permission really changes.
void Lobby::AllowRestoreFrame(Client& client, bool allowed)
{
    if (client.MaySendRestoreFrame() == allowed) {
        return;
    }
    client.SetMaySendRestoreFrame(allowed);
    m_outbox.LimitIncoming(client.Connection(), allowed ? LARGE_TRANSPORT_MESSAGE : SMALL_TRANSPORT_MESSAGE);
}

void Lobby::SendLaunchData(Room& room, std::int32_t restoreStep, std::vector<std::uint8_t> restoreData)
{
    // Only logged: the launch data still goes out with the records that are left.
    if (!room.Timeline().IsExactFrom(restoreStep)) {
        Log("room " + std::to_string(room.RoomId()) + ": input before step " + std::to_string(restoreStep)
            + " is gone; launch data from step " + std::to_string(restoreStep) + " starts from what is kept and "
            "cannot start every slot exactly");
    }
    LaunchDataSync launch;
    launch.input = room.Timeline().From(restoreStep);
    launch.playerSlots = room.PlayerSlots();
    launch.restoreStep = restoreStep;
    // At step 0 the game is replayed from its beginning, so data that came with such a frame is
    // left out.
    if (restoreStep > 0) {
        launch.restoreData = std::move(restoreData);
    }
    launch.numSpectators = room.SpectatorCount();
    // Encoded once; the waiting clients share the same bytes.
    auto bytes = Encoded(launch);
    auto waiting = room.TakeWaiting();
    for (const Client* client : waiting) {
        SendBytes(*client, bytes);
    }
    Log("room " + std::to_string(room.RoomId()) + ": launch data from step " + std::to_string(restoreStep) + " with "
        + std::to_string(launch.input.size()) + " input records and " + std::to_string(launch.restoreData.size())
        + " bytes of saved state to " + std::to_string(waiting.size()) + " clients");
}

void Lobby::Ignore()
{
    ++m_counters.dropped;
}

// Counts the message and takes a token; once the client has none left it is dropped and destroyed.
// Callers must not use the client afterwards.
void Lobby::Bad(Client& client, const std::string& what)
{
    ++m_counters.dropped;
    ++m_counters.bad;
    if (!client.TakeBadMessageToken(m_clock.SteadyNow())) {
        Drop(client, "too many bad messages, the last " + what);
    }
}

void Lobby::Drop(Client& client, const std::string& reason)
{
    Log(Who(client) + " disconnected: " + reason);
    // Copied first, because Forget destroys the client that holds it. Closing after Forget means
    // the lobby no longer knows the connection by then.
    ConnectionId connection = client.Connection();
    Forget(client);
    m_outbox.Close(connection);
}

void Lobby::Deny(Client& client, std::uint8_t answer)
{
    // The close follows the answer out; nothing the connection sends after it is read.
    Send(client, BareMessage{answer});
    ConnectionId connection = client.Connection();
    Forget(client);
    m_outbox.Close(connection);
}

std::int32_t Lobby::NewClientId()
{
    return m_clientIds.Next([this](std::int32_t id) {
        // Clients that are not introduced yet have no id to clash with and are passed over.
        return std::any_of(m_clients.begin(), m_clients.end(),
            [id](const auto& entry) { return entry.second->IsIntroduced() && entry.second->ClientId() == id; });
    });
}

void Lobby::Forget(Client& client)
{
    // A connection that is gone has no limits to lower.
    client.SetMaySendRestoreFrame(false);
    // With the permission already cleared, the AllowRestoreFrame inside LeaveRoom returns without
    // calling the outbox. The room must let go of the client before the erase destroys it.
    LeaveRoom(client);
    m_clients.erase(client.Connection());
}

// The same bytes go out as a copy and as a normal message, so the receiver has to cope with
// getting them twice. They add one to messagesOut, since the copy is not counted.
void Lobby::SendBothWays(const Client& client, const SharedBytes& bytes)
{
    m_outbox.SendCopy(client.Connection(), bytes);
    SendBytes(client, bytes);
}

void Lobby::SendBytes(const Client& client, const SharedBytes& bytes)
{
    ++m_counters.messagesOut;
    m_outbox.Send(client.Connection(), bytes);
}

Client* Lobby::Find(ConnectionId connection) const
{
    auto found = m_clients.find(connection);
    return found == m_clients.end() ? nullptr : found->second.get();
}

std::string Lobby::Who(const Client& client) const
{
    if (!client.IsIntroduced()) {
        return "connection " + std::to_string(client.Connection());
    }
    return "client " + std::to_string(client.ClientId()) + " " + Quoted(client.Name());
}

void Lobby::Log(const std::string& line) const
{
    if (m_log) {
        m_log(line);
    }
}

} // namespace KestrelServer

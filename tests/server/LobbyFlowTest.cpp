// The lobby's flows, message by message: connection, heartbeats, rooms, slots and input.
#include "tests/server/LobbyFixture.h"

#include <optional>

using namespace Kestrel;
using KestrelServer::Lobby;
using KestrelTest::LobbyFixture;

namespace {

// The default key is the accepted one, so a test names a key just to have it refused.
NewConnection Hello(const std::string& name, std::int32_t apiKey = ID::APIKey)
{
    NewConnection hello;
    hello.apiKey = apiKey;
    hello.playerName = name;
    return hello;
}

// These add nothing to the fixture; they group the tests by subject in the test names. Each test
// still gets its own lobby and the consistency check at its end.
class LobbyConnection : public LobbyFixture {};
class LobbyRooms : public LobbyFixture {};
class LobbySlots : public LobbyFixture {};
class LobbyInput : public LobbyFixture {};

} // namespace

TEST_F(LobbyConnection, NewConnectionIsConfirmedWithAUniqueIdAndARandomKey)
{
    auto first = Connect();
    auto second = Connect();
    // The blanks around the name are there to be trimmed: the log line checked at the end has
    // "Ann" directly between its quotes.
    Send(first, Hello("  Ann  "));
    Send(second, Hello("Bob"));
    auto ann = Expect<ConfirmedConnection>(first);
    auto bob = Expect<ConfirmedConnection>(second);
    EXPECT_GT(ann.clientID, 0);
    EXPECT_NE(ann.clientID, bob.clientID);
    // Two keys from a proper random source are equal once in four billion times.
    EXPECT_NE(ann.key, bob.key);
    EXPECT_EQ(LogLinesWith("is client " + std::to_string(ann.clientID) + " \"Ann\""), 1);
}

TEST_F(LobbyConnection, AnotherApiKeyOrABadNameIsDenied)
{
    // Pairs an introduction with the bare message that must answer it. A wrong API key has its own
    // answer, while a bad name shares the one for a wrong connection key.
    struct Case {
        NewConnection hello;
        std::uint8_t answer;
    };
    // Length is measured after trimming: "   Al   " has eight characters as sent but two that
    // count, which is too few. "Thirteen Char" is one over the limit of twelve. The last three
    // have an acceptable length and fail for a control character alone.
    const Case cases[] = {
        {Hello("Ann", ID::APIKey + 1), ID::ConnectionDeniedAPI},
        {Hello("Al"), ID::ConnectionDeniedKey},
        {Hello("   Al   "), ID::ConnectionDeniedKey},
        {Hello("Thirteen Char"), ID::ConnectionDeniedKey},
        {Hello("An\tn"), ID::ConnectionDeniedKey},
        {Hello("Ann\x7F"), ID::ConnectionDeniedKey},
        {Hello("Ann\xC2\x85x"), ID::ConnectionDeniedKey}, // U+0085 inside the name is a C1 control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hello.playerName);
        auto connection = Connect();
        Send(connection, c.hello);
        ExpectBare(connection, c.answer);
        // Closed after the answer: nothing it sends is read, a second introduction neither.
        EXPECT_TRUE(IsClosed(connection));
        // On an open, introduced connection both of these would get an answer, so silence shows
        // that the lobby stopped reading.
        SendBare(connection, ID::QueryRoomList);
        Send(connection, Hello("Bob"));
        ExpectNothing(connection);
    }
    // Twelve characters, one of them outside the basic plane in UTF-16 terms counted twice.
    auto twelve = Connect();
    Send(twelve, Hello("Twelve chars"));
    Expect<ConfirmedConnection>(twelve);
    auto tooLong = Connect();
    // Eleven plain characters plus one that counts as two make 13, one over the limit, though a
    // reader sees twelve.
    Send(tooLong, Hello("Eleven char\xF0\x9F\x98\x80"));
    ExpectBare(tooLong, ID::ConnectionDeniedKey);
}

TEST_F(LobbyConnection, MessagesBeforeTheNewConnectionAreDropped)
{
    auto connection = Connect();
    SendBare(connection, ID::QueryRoomList);
    Send(connection, HeartBeat{{}, 1, 1});
    ExpectNothing(connection);
    Send(connection, Hello("Ann"));
    Expect<ConfirmedConnection>(connection);
    // The query and the heartbeat are both counted. Dropping them leaves the connection open,
    // which is why the introduction above still succeeds.
    EXPECT_EQ(m_lobby->GetCounters().dropped, 2u);
}

TEST_F(LobbyConnection, AWrongConnectionKeyIsToldAndEverythingAfterItDropped)
{
    auto connection = Connect(false);
    // The refusal is there before the client has sent anything: the verdict on the key comes with
    // the connection itself.
    ExpectBare(connection, ID::ConnectionDeniedKey);
    EXPECT_TRUE(IsClosed(connection));
    Send(connection, Hello("Ann"));
    ExpectNothing(connection);
}

TEST_F(LobbyConnection, HeartBeatIsAnsweredWithTheServersClockAndItsLatencyKeptWithinBounds)
{
    auto connection = Introduced();
    Send(connection, HeartBeat{{}, 123456789, 80});
    auto reply = Expect<HeartBeatReply>(connection);
    // The client's timestamp comes back unchanged next to the server's own. The manual clock
    // stands still between the two lines, so the server's can be compared exactly.
    EXPECT_EQ(reply.clientTimestamp, 123456789);
    EXPECT_EQ(reply.serverTimestamp, m_clock.UtcTicks());

    // The latency a player reports becomes the room's base latency, clamped to 0..1000.
    auto other = Introduced("Bob");
    RoomWith(connection, {other});
    // Base latency is seen through the message for a taken slot, so each round sends a heartbeat,
    // drops its reply, takes slot 0 and reads the value. -5 becomes 0, 5000 becomes 1000 and 42 is
    // kept.
    for (auto [reported, kept] : {std::pair{-5, 0}, {5000, 1000}, {42, 42}}) {
        Send(connection, HeartBeat{{}, 1, reported});
        Forget({connection});
        Send(connection, TryTakeSlot{{}, 0});
        EXPECT_EQ(Expect<SpectatorToPlayer>(connection).baseLatency, kept);
        // Gives slot 0 back so that the next round can take it again.
        SendBare(connection, ID::SpectateGame);
        Forget({connection, other});
    }
}

TEST_F(LobbyRooms, RoomListIsNoRoomsFoundOrEveryRoomInOneMessage)
{
    auto ann = Introduced("Ann");
    SendBare(ann, ID::QueryRoomList);
    ExpectBare(ann, ID::NoRoomsFound);

    auto bob = Introduced("Bob");
    auto first = RoomWith(ann);
    auto second = RoomWith(bob, {}, 4);
    // Slot 3 exists because this room was made for four players. Taking it turns Bob from a
    // spectator into a player, hence the counts 1 and 0 below, against 0 and 1 for Ann's room.
    TakeSlot(bob, 3, {bob});
    auto carl = Introduced("Carl");
    SendBare(carl, ID::QueryRoomList);
    auto list = Expect<RoomList>(carl);
    ASSERT_EQ(list.rooms.size(), 2u);
    // The rooms are expected in the order in which they were made.
    EXPECT_EQ(list.rooms[0].roomID, first);
    EXPECT_EQ(list.rooms[0].roomName, "Street Fighter II");
    EXPECT_EQ(list.rooms[0].romName, "sf2");
    EXPECT_EQ(list.rooms[0].numPlayers, 0);
    EXPECT_EQ(list.rooms[0].numSpectators, 1);
    EXPECT_EQ(list.rooms[1].roomID, second);
    EXPECT_EQ(list.rooms[1].numPlayers, 1);
    EXPECT_EQ(list.rooms[1].numSpectators, 0);
}

TEST_F(LobbyRooms, RoomListKeepsUpWithEveryChangeOfTheRooms)
{
    // The list is encoded once and kept: each change must make the next query see it.
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto carl = Introduced("Carl");
    // Gives players and spectators for each room in list order. Carl asks and stays outside the
    // rooms, so asking does not change the counts.
    auto rooms = [&] {
        SendBare(carl, ID::QueryRoomList);
        auto list = Expect<RoomList>(carl);
        std::vector<std::pair<int, int>> counts;
        for (const auto& room : list.rooms) {
            counts.emplace_back(room.numPlayers, room.numSpectators);
        }
        return counts;
    };
    using Counts = std::vector<std::pair<int, int>>;
    RoomWith(ann);
    EXPECT_EQ(rooms(), (Counts{{0, 1}}));
    EXPECT_EQ(rooms(), (Counts{{0, 1}})); // asked twice without a change
    auto second = RoomWith(bob);
    EXPECT_EQ(rooms(), (Counts{{0, 1}, {0, 1}}));
    TakeSlot(bob, 1, {bob});
    EXPECT_EQ(rooms(), (Counts{{0, 1}, {1, 0}}));
    // One message changes two rooms: Ann's empties and leaves the list, and Bob's goes from {1, 0}
    // to {1, 1}.
    Send(ann, TryJoinRoom{{}, second});
    Forget({ann, bob});
    EXPECT_EQ(rooms(), (Counts{{1, 1}})); // ann's room went when she left it
    SendBare(bob, ID::SpectateGame);
    Forget({ann, bob});
    EXPECT_EQ(rooms(), (Counts{{0, 2}}));
    SendBare(bob, ID::LeaveGame);
    SendBare(ann, ID::LeaveGame);
    // Asked without the helper, since that expects a RoomList and an empty lobby answers with
    // another message.
    SendBare(carl, ID::QueryRoomList);
    ExpectBare(carl, ID::NoRoomsFound);
}

TEST_F(LobbyRooms, CreateRoomStartsNowWithItsCreatorAsHostAndOnlySpectator)
{
    auto ann = Introduced();
    // Two players and flags 5 are the values looked for in the answer. The blanks around the name
    // must be gone from the log line, as with player names.
    Kestrel::CreateRoom create{{}, " Metal Slug ", "mslug", 60, 2, 5};
    Send(ann, create);
    auto joined = Expect<JoinRoomSuccess>(ann);
    EXPECT_GT(joined.roomID, 0);
    EXPECT_EQ(joined.hostClientID, ClientIdOf(ann));
    EXPECT_EQ(joined.romName, "mslug");
    EXPECT_EQ(joined.roomFlags, 5);
    EXPECT_EQ(joined.roomStartTime, m_clock.UtcTicks());
    // -1 marks a free slot. The creator does not get one by creating the room and starts among the
    // spectators.
    EXPECT_EQ(joined.playerSlots, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(joined.playerNames.size(), 2u);
    EXPECT_EQ(joined.numSpectators, 1);
    EXPECT_EQ(joined.baseLatency, 0);
    EXPECT_EQ(LogLinesWith("\"Metal Slug\" (mslug, 2 players) created by client"), 1);
}

TEST_F(LobbyRooms, ABadCreateRoomIsRefused)
{
    // Each case spoils one field of an otherwise good request: an empty room or ROM name, a space
    // in the ROM name, 0 or 5 players, a room name of 129 characters, and a line break in the
    // name.
    const Kestrel::CreateRoom cases[] = {
        {{}, "", "sf2", 60, 2, 0},
        {{}, "Room", "", 60, 2, 0},
        {{}, "Room", "sf 2", 60, 2, 0},
        {{}, "Room", "sf2", 60, 0, 0},
        {{}, "Room", "sf2", 60, 5, 0},
        {{}, std::string(129, 'r'), "sf2", 60, 2, 0},
        {{}, "Ro\nom", "sf2", 60, 2, 0},
    };
    auto ann = Introduced();
    for (const auto& create : cases) {
        SCOPED_TRACE(create.roomName + "/" + create.romName);
        Send(ann, create);
        // No room exists to be named, so the refusal carries -1.
        EXPECT_EQ(Expect<JoinRoomFailed>(ann).roomID, -1);
    }
    EXPECT_EQ(m_lobby->GetCounters().rooms, 0u);
}

TEST_F(LobbyRooms, JoiningTellsTheRoomAndAnUnknownRoomFails)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann);
    TakeSlot(ann, 1, {ann});
    Send(bob, TryJoinRoom{{}, room});
    auto joined = Expect<JoinRoomSuccess>(bob);
    EXPECT_EQ(joined.roomID, room);
    EXPECT_EQ(joined.hostClientID, ClientIdOf(ann));
    EXPECT_EQ(joined.playerSlots, (std::vector<std::int32_t>{-1, ClientIdOf(ann)}));
    EXPECT_EQ(joined.playerNames[1], "Ann");
    // The one spectator is Bob himself: he is counted already, and Ann is a player because she
    // took slot 1.
    EXPECT_EQ(joined.numSpectators, 1);
    EXPECT_EQ(joined.roomStartTime, m_roomStarts[room]);
    auto told = Expect<SpectatorJoined>(ann);
    EXPECT_EQ(told.clientID, ClientIdOf(bob));
    EXPECT_EQ(told.numSpectators, 1);
    // Bob gets the room's state in JoinRoomSuccess and no SpectatorJoined about himself; that goes
    // to those who were there before.
    ExpectNothing(bob);

    Send(bob, TryJoinRoom{{}, room + 100});
    // A failed join names the room that was asked for, unlike a failed creation, which gives -1.
    EXPECT_EQ(Expect<JoinRoomFailed>(bob).roomID, room + 100);
}

TEST_F(LobbyRooms, AClientIsInOneRoomAtATimeAndAnEmptyRoomGoes)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto first = RoomWith(ann, {bob});
    // Bob makes a room of his own: he leaves the first one.
    auto second = RoomWith(bob);
    // Creating a room counts as leaving the old one, and those who stay are told. The remaining
    // spectator is Ann.
    auto left = Expect<SpectatorLeft>(ann);
    EXPECT_EQ(left.clientID, ClientIdOf(bob));
    EXPECT_EQ(left.numSpectators, 1);
    // Ann joins Bob's room: hers is left empty and removed.
    Send(ann, TryJoinRoom{{}, second});
    Expect<JoinRoomSuccess>(ann);
    EXPECT_EQ(m_lobby->GetCounters().rooms, 1u);
    EXPECT_EQ(LogLinesWith("room " + std::to_string(first) + " removed"), 1);
    Forget({bob});
    // The removed room's id must not lead to another room, so a client with an old list gets a
    // failure.
    Send(bob, TryJoinRoom{{}, first});
    Expect<JoinRoomFailed>(bob);
}

TEST_F(LobbySlots, AFreeSlotIsTakenAndATakenOrUnknownOneGetsNoAnswer)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    RoomWith(ann, {bob});
    Send(ann, TryTakeSlot{{}, 1});
    // The one who takes the slot gets the same message as the others, so all members end up with
    // the same slots.
    for (auto member : {ann, bob}) {
        auto taken = Expect<SpectatorToPlayer>(member);
        EXPECT_EQ(taken.clientID, ClientIdOf(ann));
        EXPECT_EQ(taken.playerName, "Ann");
        EXPECT_EQ(taken.numSpectators, 1);
        EXPECT_EQ(taken.playerSlots, (std::vector<std::int32_t>{-1, ClientIdOf(ann)}));
    }
    // Slot 1 is Ann's by now. The room has slots 0 and 1, so 2 is the first past the end, and -1
    // and 1000 lie well outside.
    for (std::int32_t slot : {1, 2, -1, 1000}) {
        Send(bob, TryTakeSlot{{}, slot});
    }
    ExpectNothing(ann);
    ExpectNothing(bob);
}

TEST_F(LobbySlots, APlayerMayMoveToAnotherFreeSlotOrSpectate)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    Send(ann, TryTakeSlot{{}, 1});
    // A move is a single message whose slots show the old place free and the new one taken. Bob
    // gets no separate word that slot 0 was given up: the next thing he hears is the change to
    // spectator.
    EXPECT_EQ(Expect<SpectatorToPlayer>(bob).playerSlots, (std::vector<std::int32_t>{-1, ClientIdOf(ann)}));
    Forget({ann});
    SendBare(ann, ID::SpectateGame);
    for (auto member : {ann, bob}) {
        auto watching = Expect<PlayerToSpecator>(member);
        EXPECT_EQ(watching.clientID, ClientIdOf(ann));
        EXPECT_EQ(watching.numSpectators, 2);
        EXPECT_EQ(watching.playerSlots, (std::vector<std::int32_t>{-1, -1}));
    }
    // A spectator that spectates gets nothing.
    SendBare(ann, ID::SpectateGame);
    ExpectNothing(ann);
}

TEST_F(LobbySlots, BaseLatencyIsTheHighestLatencyOfThePlayers)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto carl = Introduced("Carl");
    RoomWith(ann, {bob, carl}, 3);
    // The latencies are reported while all three are spectators, so the lobby has to remember them
    // until a slot is taken.
    Send(ann, HeartBeat{{}, 1, 40});
    Send(bob, HeartBeat{{}, 1, 90});
    Send(carl, HeartBeat{{}, 1, 500}); // a spectator: not counted
    Forget({ann, bob, carl});
    Send(ann, TryTakeSlot{{}, 0});
    EXPECT_EQ(Expect<SpectatorToPlayer>(carl).baseLatency, 40);
    Send(bob, TryTakeSlot{{}, 1});
    // The higher of 40 and 90. Had Carl's 500 counted, it would show in both messages.
    EXPECT_EQ(Expect<SpectatorToPlayer>(carl).baseLatency, 90);
    Forget({ann});
    // With Bob gone the value must fall back to Ann's 40, so it has to be worked out again from
    // the players left. Bob sent no input, so no release comes before PlayerLeft.
    SendBare(bob, ID::LeaveGame);
    auto left = Expect<PlayerLeft>(ann);
    EXPECT_EQ(left.clientID, ClientIdOf(bob));
    EXPECT_EQ(left.playerSlots, (std::vector<std::int32_t>{ClientIdOf(ann), -1, -1}));
    EXPECT_EQ(left.baseLatency, 40);
}

TEST_F(LobbyInput, InputIsRelayedToEveryOtherClientOfTheRoomOnly)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto carl = Introduced("Carl");
    auto stranger = Introduced("Dora");
    RoomWith(ann, {bob, carl});
    // A second room with a client of its own shows that input stays inside the room it was sent
    // in.
    RoomWith(stranger);
    TakeSlot(ann, 0, {ann, bob, carl});
    SendInput(ann, 10, 0, 0x0010);
    SendInput(ann, 12, 0, 0x0000);
    for (auto member : {bob, carl}) {
        EXPECT_EQ(Expect<InputSync>(member).input, (InputData{10, 0, 0x0010}));
        EXPECT_EQ(Expect<InputSync>(member).input, (InputData{12, 0, 0x0000}));
    }
    // The sender gets no echo of input that was accepted.
    ExpectNothing(ann);
    ExpectNothing(stranger);
}

TEST_F(LobbyInput, InputForASlotNotHeldIsRefusedAsAnotherPlayers)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto lone = Introduced("Lone");
    RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    SendInput(ann, 10, 1, 1);  // the other slot
    SendInput(bob, 10, 1, 1);  // a spectator
    SendInput(ann, 10, 9, 1);  // no such slot
    // Each connection has its own queue, so Ann's two refusals can be read on either side of
    // Bob's.
    ExpectBare(ann, ID::ErrorGameIncorrectPlayer);
    ExpectBare(bob, ID::ErrorGameIncorrectPlayer);
    ExpectBare(ann, ID::ErrorGameIncorrectPlayer);
    // Without a room there is no slot to be wrong about, so this gets silence where the others got
    // an error.
    SendInput(lone, 10, 0, 1); // in no room: dropped
    ExpectNothing(lone);
    ExpectNothing(bob);
}

TEST_F(LobbyInput, InputTooOldToRollBackToIsRefusedAndInputTooFarAheadDropped)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    // Moves the clock well away from step 0, so that the oldest step allowed is not cut off by the
    // start of the room instead.
    m_clock.AdvanceSteps(1000);
    std::int32_t clock = RoomStep(room);
    ASSERT_EQ(clock, 1000);
    // Each case sends the next word, 1 to 4, which makes it possible to tell whose word the room
    // kept.
    std::uint16_t word = 1;
    struct Case {
        std::int32_t step;
        bool relayed;
        bool old;
        // A dropped record: the sender is told the room's word for its step.
        std::optional<std::uint16_t> roomsWord;
    };
    // Two pairs, each with the last step accepted and the first one refused. In the fourth case
    // the room's word is 3: the third case recorded it one step earlier and it still holds, while
    // the 4 just sent is dropped.
    const Case cases[] = {
        // Bob, who would replay from it, reports no delay.
        {clock - (Lobby::CLIENT_ROLLBACK_STEPS - Lobby::REPAIR_MARGIN_STEPS), true, false, {}},
        {clock - (Lobby::CLIENT_ROLLBACK_STEPS - Lobby::REPAIR_MARGIN_STEPS) - 1, false, true, {}},
        {clock + Lobby::MAX_STEPS_AHEAD, true, false, {}},
        {clock + Lobby::MAX_STEPS_AHEAD + 1, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step - clock);
        SendInput(ann, c.step, 0, word++);
        if (c.relayed) {
            EXPECT_EQ(Expect<InputSync>(bob).input.step, c.step);
        }
        if (c.old) {
            ExpectBare(ann, ID::ErrorGameOldData);
        }
        // The answer comes as an InputSync for the very step that was sent, so the sender can put
        // the room's word in place of its own.
        if (c.roomsWord) {
            EXPECT_EQ(Expect<InputSync>(ann).input, (InputData{c.step, 0, *c.roomsWord}));
        }
        ExpectNothing(ann);
        ExpectNothing(bob);
    }
}

TEST_F(LobbyInput, StepsAreTakenNearTheRoomsClockAcrossTheWireWrap)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    // A room that has run for more than 77 hours: its steps no longer fit in 24 bits.
    m_clock.AdvanceSteps(InputData::WIRE_STEP_MASK + 10);
    std::int32_t clock = RoomStep(room);
    // The clock stands at 2^24 + 9 and the input is for 2^24 + 14, which goes over the wire as 14.
    // Taken literally that would be millions of steps too old; the lobby has to pick the full step
    // nearest to its clock.
    SendInput(ann, (clock + 5) & InputData::WIRE_STEP_MASK, 0, 1);
    EXPECT_EQ(Expect<InputSync>(bob).input.step, (clock + 5) & InputData::WIRE_STEP_MASK);
    ExpectNothing(ann);
    // Early in a room, a step just below 2^24 is one before step 0: too old.
    auto young = RoomWith(bob);
    TakeSlot(bob, 0, {bob});
    ASSERT_EQ(RoomStep(young), 0);
    SendInput(bob, InputData::WIRE_STEP_MASK, 0, 1);
    ExpectBare(bob, ID::ErrorGameOldData);
}

TEST_F(LobbyInput, ALeavingPlayersHeldButtonsAreReleasedAfterItsLastInput)
{
    // The ways to give up a slot: what the player does, how far ahead of the clock its last input
    // lies, and the message the others get for it.
    struct Case {
        const char* how;
        int lastStepAhead;
        std::function<void(ConnectionId)> leave;
        std::uint8_t told;
    };
    const Case cases[] = {
        {"leave", 2, [this](ConnectionId c) { SendBare(c, ID::LeaveGame); }, ID::PlayerLeft},
        {"spectate", 2, [this](ConnectionId c) { SendBare(c, ID::SpectateGame); }, ID::PlayerToSpecator},
        {"disconnect", 2, [this](ConnectionId c) { m_lobby->Disconnect(c); }, ID::PlayerLeft},
        {"leave after input far ahead", 300, [this](ConnectionId c) { SendBare(c, ID::LeaveGame); }, ID::PlayerLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto ann = Introduced("Ann");
        auto bob = Introduced("Bob");
        auto room = RoomWith(ann, {bob});
        TakeSlot(ann, 1, {ann, bob});
        m_clock.AdvanceSteps(100);
        // In the last case this is 300 steps ahead, so that the end of the player's input decides
        // the release step rather than the clock.
        std::int32_t last = RoomStep(room) + c.lastStepAhead;
        SendInput(ann, last, 1, 0x0110);
        Expect<InputSync>(bob);
        c.leave(ann);
        auto release = Expect<InputSync>(bob).input;
        EXPECT_EQ(release.slot, 1);
        EXPECT_EQ(release.input, 0);
        // A release at or before the last input would be overridden by it and leave the buttons
        // down. With input at clock + 300 it can come at clock + 301 at the earliest.
        EXPECT_EQ(release.step, std::max(RoomStep(room) + Lobby::RELEASE_LEAD_STEPS, last + 1));
        // The release comes before the message about the leaving player, so the buttons are up by
        // the time the others see the slot change.
        EXPECT_EQ(KestrelTest::IdOf(Next(bob)), c.told);
        ExpectNothing(bob);
        // Bob leaves too, and the next case starts with new connections and a new room.
        SendBare(bob, ID::LeaveGame);
        Forget({ann, bob});
    }
}

TEST_F(LobbyInput, NoReleaseIsSentForASlotWhoseButtonsAreUp)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    SendInput(ann, 3, 0, 0x0001);
    SendInput(ann, 5, 0, 0x0000);
    // Drops the two relayed inputs, so that a needless release would be the next message and fail
    // the Expect below.
    Forget({bob});
    SendBare(ann, ID::LeaveGame);
    Expect<PlayerLeft>(bob);
    ExpectNothing(bob);
}

TEST_F(LobbyInput, LateInputForASlotJustGivenUpIsRelayedAndReleasedAgain)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    // Ann has sent no input yet, so this makes no release; the one below belongs to the late
    // press.
    SendBare(ann, ID::SpectateGame);
    Forget({ann, bob});
    // Sampled before Ann heard that she watches now.
    std::int32_t step = RoomStep(room) + 8;
    SendInput(ann, step, 0, 0x0040);
    // The press is relayed as usual, then released one step later because nobody holds the slot to
    // do it. Ann gets the release as well, though not her own press, since her client has the
    // button down too.
    EXPECT_EQ(Expect<InputSync>(bob).input, (InputData{step, 0, 0x0040}));
    EXPECT_EQ(Expect<InputSync>(bob).input, (InputData{step + 1, 0, 0}));
    EXPECT_EQ(Expect<InputSync>(ann).input, (InputData{step + 1, 0, 0}));
    ExpectNothing(ann);
    // Once someone else has the slot, or later, it is another player's input.
    m_clock.AdvanceSteps(10);
    // The release lies at step 9, and the slot stays blocked until the clock has passed it. The 10
    // steps above are the fewest that let Bob in.
    TakeSlot(bob, 0, {ann, bob});
    SendInput(ann, RoomStep(room) + 9, 0, 0x0040);
    ExpectBare(ann, ID::ErrorGameIncorrectPlayer);
    TakeSlot(ann, 1, {ann, bob});
    SendBare(ann, ID::SpectateGame);
    Forget({ann, bob});
    m_clock.Advance(KestrelServer::Client::FORMER_SLOT_GRACE + std::chrono::milliseconds(1));
    // Slot 1 is still free, so the time that has passed is the reason for this refusal, not a new
    // holder.
    SendInput(ann, RoomStep(room) + 8, 1, 0x0040);
    ExpectBare(ann, ID::ErrorGameIncorrectPlayer);
    ExpectNothing(bob);
}

TEST_F(LobbySlots, ASlotGivenUpWithInputAheadIsTakenOnlyOnceTheClockHasPassedItsRelease)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    m_clock.AdvanceSteps(100);
    std::int32_t clock = RoomStep(room);
    // Input queued up to the latency ahead, then the slot given up: its release is after it.
    SendInput(ann, clock + 12, 0, 0x0010);
    SendBare(ann, ID::SpectateGame);
    Forget({ann, bob});
    // One step after the input at clock + 12.
    std::int32_t release = clock + 13;
    // Steps are counted from the clock at the time of giving up. At 13 the clock has reached the
    // release but not passed it, so 14 is the first step at which the slot can be taken.
    for (auto [steps, taken] : {std::pair{0, false}, {13, false}, {14, true}}) {
        SCOPED_TRACE(steps);
        // Advances by what is missing, as the clock keeps what earlier rounds added: 0, then 13,
        // then 1.
        m_clock.AdvanceSteps(steps - (RoomStep(room) - clock));
        Send(bob, TryTakeSlot{{}, 0});
        if (!taken) {
            // The refusal is silent, just as for a slot that someone holds.
            ExpectNothing(bob);
            continue;
        }
        EXPECT_EQ(Expect<SpectatorToPlayer>(ann).clientID, ClientIdOf(bob));
        Forget({bob});
    }
    // The new holder's input follows the release, and it gets a release of its own.
    std::int32_t first = RoomStep(room) + 2;
    // Bob starts at clock + 16, after the release at clock + 13. If the two could cross, Ann's
    // release would put up a button that Bob is holding.
    ASSERT_GT(first, release);
    SendInput(bob, first, 0, 0x0020);
    EXPECT_EQ(Expect<InputSync>(ann).input, (InputData{first, 0, 0x0020}));
    SendBare(bob, ID::LeaveGame);
    auto bobsRelease = Expect<InputSync>(ann).input;
    EXPECT_EQ(bobsRelease.input, 0);
    // Ann's earlier release does not serve for Bob: his button went down after it and needs a
    // release later than his own input.
    EXPECT_GT(bobsRelease.step, first);
    Expect<PlayerLeft>(ann);
}

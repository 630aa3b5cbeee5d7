// What the lobby does with bad or excessive input from clients, and its limits.
#include "tests/server/LobbyFixture.h"

using namespace Kestrel;
using KestrelServer::Lobby;
using KestrelServer::LobbyLimits;
using KestrelTest::LobbyFixture;

namespace {

// Most tests here restart the lobby with limits small enough to be reached in a few messages.
class LobbyRobustness : public LobbyFixture {
protected:
    // Changes only the number of bad messages tolerated; the other limits keep their defaults.
    static LobbyLimits Limits(int maxBadMessages)
    {
        LobbyLimits limits;
        limits.maxBadMessages = maxBadMessages;
        return limits;
    }
};

// Bad messages of every kind: each is dropped and counted.
const std::vector<std::vector<std::uint8_t>> BAD_MESSAGES = {
    {},                                                   // empty
    {200},                                                // no such identifier
    {ID::CreateRoom, 5, 0, 'a'},                          // cut short
    {ID::TryJoinRoom, 1, 2},                              // cut short
    ConfirmedConnection{{}, 1, 2}.Encode(),               // only the server sends it
    {ID::NoRoomsFound},                                   // only the server sends it
    std::vector<std::uint8_t>(Lobby::MAX_MESSAGE + 1, ID::HeartBeat), // oversized
};

} // namespace

TEST_F(LobbyRobustness, BadMessagesAreDroppedAndCountedAndTheClientCarriesOn)
{
    // The tolerance equals the number of bad messages sent, so the client ends exactly at the
    // limit and must stay connected. One more would close it.
    Restart(Limits(int(BAD_MESSAGES.size())));
    auto ann = Introduced();
    for (const auto& bad : BAD_MESSAGES) {
        SendBytes(ann, bad);
    }
    ExpectNothing(ann);
    EXPECT_FALSE(IsClosed(ann));
    auto counters = m_lobby->GetCounters();
    EXPECT_EQ(counters.bad, BAD_MESSAGES.size());
    EXPECT_EQ(counters.dropped, BAD_MESSAGES.size());
    SendBare(ann, ID::QueryRoomList);
    ExpectBare(ann, ID::NoRoomsFound);
}

TEST_F(LobbyRobustness, AClientThatKeepsSendingBadMessagesIsDisconnectedAndLeavesItsRoom)
{
    Restart(Limits(3));
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    RoomWith(ann, {bob});
    // With a tolerance of 3, three bad messages leave Bob connected and the fourth closes him.
    for (int i = 0; i < 3; ++i) {
        SendBytes(bob, {200});
    }
    EXPECT_FALSE(IsClosed(bob));
    SendBytes(bob, {200});
    EXPECT_TRUE(IsClosed(bob));
    // Being thrown out counts as leaving the room, so Ann gets the usual notice for a spectator.
    EXPECT_EQ(Expect<SpectatorLeft>(ann).clientID, ClientIdOf(bob));
    EXPECT_EQ(LogLinesWith("disconnected: too many bad messages"), 1);
    // The connection is forgotten: what it still sends goes nowhere.
    SendBare(bob, ID::QueryRoomList);
    ExpectNothing(bob);
    EXPECT_EQ(m_lobby->GetCounters().clients, 1u);
}

TEST_F(LobbyRobustness, TheToleranceOfBadMessagesRefillsOverAMinute)
{
    Restart(Limits(2));
    auto ann = Introduced();
    // Each round spends the whole tolerance of 2, and the 61 seconds after it restore it. Without
    // the refill, the third bad message, in the second round, would close the connection.
    for (int minute = 0; minute < 3; ++minute) {
        SendBytes(ann, {200});
        SendBytes(ann, {200});
        m_clock.Advance(std::chrono::seconds(61));
    }
    EXPECT_FALSE(IsClosed(ann));
}

TEST_F(LobbyRobustness, AMessageTooLargeForTheTransportCountsAsBad)
{
    // With a tolerance of 0, the first bad message already closes the connection.
    Restart(Limits(0));
    auto ann = Introduced();
    m_lobby->ReceiveOversized(ann);
    EXPECT_TRUE(IsClosed(ann));
    EXPECT_EQ(m_lobby->GetCounters().bad, 1u);
}

TEST_F(LobbyRobustness, MessagesOverTheRateAreDroppedAndCountAsBad)
{
    LobbyLimits limits;
    limits.messageRate = 10;
    limits.maxBadMessages = 1;
    Restart(limits);
    auto ann = Introduced(); // one message of the burst of 20
    // These 19 heartbeats and the introduction use up the burst of 20 while the clock stands
    // still, so no token comes back in between.
    for (int i = 0; i < 19; ++i) {
        Send(ann, HeartBeat{{}, i, 0});
    }
    for (int i = 0; i < 19; ++i) {
        Expect<HeartBeatReply>(ann);
    }
    // The 21st message finds no token. It gets no reply and uses up the single bad message
    // allowed.
    Send(ann, HeartBeat{{}, 99, 0});
    ExpectNothing(ann);
    EXPECT_FALSE(IsClosed(ann));
    m_clock.Advance(std::chrono::milliseconds(100)); // one more token
    Send(ann, HeartBeat{{}, 100, 0});
    EXPECT_EQ(Expect<HeartBeatReply>(ann).clientTimestamp, 100);
    // Heartbeat 100 took the token gained in those 100 ms, so this one is over the rate again. It
    // is the second bad message against a tolerance of 1, and the client is closed.
    Send(ann, HeartBeat{{}, 101, 0});
    EXPECT_TRUE(IsClosed(ann));
}

// A server that fell behind handles a backlog at once: what counts against a client's
// rate is when each message arrived.
TEST_F(LobbyRobustness, TheMessageRateCountsArrivalsNotWhenTheLobbyGetsToThem)
{
    struct Case {
        const char* what;
        std::chrono::milliseconds apart;
        int answered;
        bool closed;
    };
    const Case cases[] = {
        {"sent at the rate, handled ten seconds late", std::chrono::milliseconds(100), 100, false},
        {"all arrived at once", std::chrono::milliseconds(0), 20, true},
    };
    for (const Case& c : cases) {
        LobbyLimits limits;
        limits.messageRate = 10;
        limits.maxBadMessages = 5;
        Restart(limits);
        auto ann = Introduced();
        auto sentFrom = m_clock.SteadyNow() + std::chrono::seconds(2);
        m_clock.Advance(std::chrono::seconds(12));
        for (int i = 0; i < 100 && !IsClosed(ann); ++i) {
            m_lobby->Receive(ann, HeartBeat{{}, i, 0}.Encode(), sentFrom + i * c.apart);
        }
        int answered = 0;
        while (!m_outbox.m_sent[ann].empty()) {
            Expect<HeartBeatReply>(ann);
            ++answered;
        }
        EXPECT_EQ(answered, c.answered) << c.what;
        EXPECT_EQ(IsClosed(ann), c.closed) << c.what;
    }
}

// A player's reliable-UDP library resends at once what a server that fell behind left
// unacknowledged: input counts at the time of its step. Input for the same steps again
// and again is still a flood.
TEST_F(LobbyRobustness, ABacklogOfInputCountsAtTheTimesOfItsStepsNotAsAFlood)
{
    struct Case {
        const char* what;
        int stepsApart;
        bool closed;
    };
    const Case cases[] = {
        {"five seconds of input arriving at once", 1, false},
        {"one step's input three hundred times", 0, true},
    };
    for (const Case& c : cases) {
        LobbyLimits limits;
        limits.messageRate = 70;
        limits.maxBadMessages = 5;
        Restart(limits);
        auto ann = Introduced("Ann");
        auto bob = Introduced("Bob");
        auto room = RoomWith(ann, {bob});
        TakeSlot(ann, 0, {ann, bob});
        m_clock.AdvanceSteps(400);
        std::int32_t first = RoomStep(room) - 300;
        auto arrived = m_clock.SteadyNow();
        for (int i = 0; i < 300 && !IsClosed(ann); ++i) {
            m_lobby->Receive(ann, InputSync{{}, InputData{first + i * c.stepsApart, 0, std::uint16_t(i)}}.Encode(), arrived);
        }
        EXPECT_EQ(IsClosed(ann), c.closed) << c.what;
        EXPECT_EQ(m_lobby->GetCounters().bad > 0, c.closed) << c.what;
    }
}

TEST_F(LobbyRobustness, ConnectionsBeyondTheClientLimitAreClosedAtOnce)
{
    LobbyLimits limits;
    limits.maxClients = 2;
    Restart(limits);
    auto ann = Introduced("Ann");
    // A connection that has not introduced itself takes up a place as well, so the third finds the
    // server full. Disconnecting this one frees the place for the fourth.
    auto pending = Connect();
    auto third = Connect();
    EXPECT_TRUE(IsClosed(third));
    EXPECT_FALSE(IsClosed(pending));
    m_lobby->Disconnect(pending);
    auto fourth = Connect();
    EXPECT_FALSE(IsClosed(fourth));
    EXPECT_FALSE(IsClosed(ann));
    EXPECT_EQ(LogLinesWith("refused: the server is full"), 1);
}

TEST_F(LobbyRobustness, RoomsBeyondTheRoomLimitAreRefused)
{
    LobbyLimits limits;
    limits.maxRooms = 1;
    Restart(limits);
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    RoomWith(ann);
    Kestrel::CreateRoom create{{}, "Second", "sf2", 60, 2, 0};
    Send(bob, create);
    // A refused creation is answered as a failed join, with -1 since there is no room to name.
    EXPECT_EQ(Expect<JoinRoomFailed>(bob).roomID, -1);
    // Ann's own room goes as she makes a new one, so hers is allowed.
    Send(ann, create);
    Expect<JoinRoomSuccess>(ann);
}

TEST_F(LobbyRobustness, TheInputHistoryKeepsItsLimitAndEachSlotsNewestWord)
{
    LobbyLimits limits;
    limits.maxInputHistory = 1000;
    limits.messageRate = 100'000;
    Restart(limits);
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(bob, 1, {ann, bob});
    TakeSlot(ann, 0, {ann, bob});
    SendInput(bob, 1, 1, 0x0800); // held for the whole game
    for (int step = 2; step < 1502; ++step) {
        m_clock.AdvanceSteps(1);
        SendInput(ann, step, 0, std::uint16_t(step));
    }
    auto carl = Introduced("Carl");
    Send(carl, TryJoinRoom{{}, room});
    Forget({carl});
    SendBare(carl, ID::RequestLaunchData);
    auto launch = Expect<LaunchDataSync>(carl);
    EXPECT_EQ(launch.input.size(), 1000u);
    EXPECT_EQ(launch.input.back(), (InputData{1, 1, 0x0800}));
    EXPECT_EQ(launch.input[launch.input.size() - 2], (InputData{1501, 0, 1501}));
    EXPECT_EQ(LogLinesWith("cannot start every slot exactly"), 1);
}

TEST_F(LobbyRobustness, ARestoreFrameFromBeforeWhatATrimmedHistoryKeepsIsLoggedAsNotExact)
{
    LobbyLimits limits;
    limits.maxInputHistory = 1000;
    limits.messageRate = 100'000;
    Restart(limits);
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    TakeSlot(bob, 1, {ann, bob});
    SendBare(ann, ID::LaunchDataReady);
    m_clock.AdvanceSteps(100);
    std::int32_t clock = RoomStep(room);
    // 1,200 records sent far ahead: the 200 nearest the clock go, so the words in force
    // at the clock are lost.
    for (int step = 1; step <= 600; ++step) {
        for (auto player : {ann, bob}) {
            SendInput(player, clock + step, player == ann ? 0 : 1, std::uint16_t(step % 2 + 1));
        }
    }
    auto carl = Introduced("Carl");
    Send(carl, TryJoinRoom{{}, room});
    Forget({ann, bob, carl});
    struct Case {
        std::int32_t restoreStep;
        bool exact;
    };
    for (const Case& c : {Case{clock, false}, Case{clock + 200, true}}) {
        SCOPED_TRACE(c.restoreStep - clock);
        int before = LogLinesWith("cannot start every slot exactly");
        SendBare(carl, ID::RequestLaunchData);
        ExpectBare(ann, ID::RequestRestoreFrame);
        Send(ann, RestoreFrame{{}, c.restoreStep, {1}});
        auto launch = Expect<LaunchDataSync>(carl);
        EXPECT_EQ(launch.restoreStep, c.restoreStep);
        EXPECT_EQ(LogLinesWith("cannot start every slot exactly") - before, c.exact ? 0 : 1);
    }
}

TEST_F(LobbyRobustness, AConnectionMustIntroduceItselfInTimeAndAClientMustNotFallSilent)
{
    auto ann = Introduced("Ann");
    auto pending = Connect();
    // This limit is exclusive: at exactly the timeout the connection stays open, and one
    // millisecond later it is closed. Ann has introduced herself, so it does not apply to her.
    m_clock.Advance(Lobby::INTRODUCTION_TIMEOUT);
    m_lobby->Tick();
    EXPECT_FALSE(IsClosed(pending));
    m_clock.Advance(std::chrono::milliseconds(1));
    m_lobby->Tick();
    EXPECT_TRUE(IsClosed(pending));
    EXPECT_FALSE(IsClosed(ann));
    // A message restarts the count of Ann's silence, so the wait below is measured from here.
    Send(ann, HeartBeat{{}, 1, 1});
    m_clock.Advance(Lobby::SILENCE_TIMEOUT + std::chrono::milliseconds(1));
    m_lobby->Tick();
    EXPECT_TRUE(IsClosed(ann));
}

TEST_F(LobbyRobustness, RoomMessagesFromAClientInNoRoomDoNothing)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    // Bob's room is there to show that nothing Ann sends reaches a room she is not in.
    RoomWith(bob);
    for (std::uint8_t id : {ID::LeaveGame, ID::SpectateGame, ID::RequestLaunchData, ID::LaunchDataReady}) {
        SendBare(ann, id);
    }
    Send(ann, TryTakeSlot{{}, 0});
    Send(ann, RestoreFrame{{}, 1, {1}});
    SendInput(ann, 1, 0, 1);
    ExpectNothing(ann);
    ExpectNothing(bob);
}

TEST_F(LobbyRobustness, MessagesTheServerHasNoUseForAreDroppedButNotHeldAgainstTheClient)
{
    // With a tolerance of 0, Ann would be closed if even one of these messages counted as bad.
    // They raise only the dropped counter.
    Restart(Limits(0));
    auto ann = Introduced();
    Send(ann, SendSyncHash{{}, 1, 2});
    SendBare(ann, ID::PendingReconnect);
    Send(ann, NewConnection{{}, ID::APIKey, "Again"});
    ExpectNothing(ann);
    EXPECT_FALSE(IsClosed(ann));
    EXPECT_EQ(m_lobby->GetCounters().dropped, 3u);
}

TEST_F(LobbyRobustness, UnknownConnectionsAreIgnoredAndCloseAllClosesEveryOne)
{
    // No client has connected yet, so 999 belongs to nobody, and both calls must simply return.
    m_lobby->Receive(999, std::vector<std::uint8_t>{ID::QueryRoomList});
    m_lobby->Disconnect(999);
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    RoomWith(ann, {bob});
    m_lobby->CloseAll();
    EXPECT_TRUE(IsClosed(ann));
    EXPECT_TRUE(IsClosed(bob));
    EXPECT_EQ(m_lobby->GetCounters().rooms, 0u);
    EXPECT_EQ(m_lobby->GetCounters().clients, 0u);
}

TEST_F(LobbyRobustness, WhatTheServerSendsAtItsLargestLimitsFitsTheLargestMessageAClientTakes)
{
    KestrelServer::LobbyLimits limits;
    limits.maxRooms = KestrelServer::LobbyLimits::MAX_ROOMS;
    limits.maxInputHistory = KestrelServer::LobbyLimits::MAX_INPUT_HISTORY;
    Restart(limits);
    EXPECT_LE(m_lobby->MaxOutgoingMessage(), Kestrel::WireSize::MAX_SERVER_MESSAGE);
    EXPECT_LE(std::size_t(limits.maxRooms), Kestrel::RoomList::MAX_ROOMS);
}

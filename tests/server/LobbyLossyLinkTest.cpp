// What the lobby does for clients on links that delay and lose datagrams: second copies
// of input and heartbeats, the limit on late input, and players who go quiet.

#include "tests/server/LobbyFixture.h"

using namespace Kestrel;
using namespace KestrelServer;

namespace KestrelTest {

namespace {

class LobbyLossyLink : public LobbyFixture {
protected:
    void Report(ConnectionId connection, std::int32_t latency)
    {
        Send(connection, HeartBeat{{}, ++m_heartbeatTime, latency});
        Expect<HeartBeatReply>(connection);
    }
    std::size_t CopiesTo(ConnectionId connection) { return m_outbox.m_copies[connection].size(); }

    std::int64_t m_heartbeatTime = 1000;
};

} // namespace

TEST_F(LobbyLossyLink, InputIsRefusedOnlyOnceItIsTooOldForTheOthersToReplayFromItWhenItReachesThem)
{
    struct Case {
        std::int32_t sendersLatency;
        std::int32_t othersLatency;
        // Steps behind the clock that are still taken: the others' state ring, less the
        // margin and their one-way delay rounded up to whole steps.
        std::int32_t oldestTaken;
    };
    const std::int32_t ring = Lobby::CLIENT_ROLLBACK_STEPS - Lobby::REPAIR_MARGIN_STEPS;
    const Case cases[] = {
        {0, 0, ring},
        {1000, 0, ring}, // the sender's own delay does not count
        {0, 200, ring - 6},
        {0, 210, ring - 7},
        {0, 1000, ring - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.othersLatency);
        auto ann = Introduced("Ann");
        auto bob = Introduced("Bob");
        auto cat = Introduced("Cat"); // a spectator replays as well
        auto room = RoomWith(ann, {bob, cat}, 3);
        TakeSlot(ann, 0, {ann, bob, cat});
        Report(ann, c.sendersLatency);
        Report(bob, 0);
        Report(cat, c.othersLatency);
        m_clock.AdvanceSteps(1000);
        std::int32_t clock = RoomStep(room);
        SendInput(ann, clock - c.oldestTaken, 0, 1);
        EXPECT_EQ(Expect<InputSync>(bob).input.step, clock - c.oldestTaken);
        Expect<InputSync>(cat);
        ExpectNothing(ann);
        SendInput(ann, clock - c.oldestTaken - 1, 0, 2);
        ExpectBare(ann, ID::ErrorGameOldData);
        ExpectNothing(bob);
        for (auto connection : {ann, bob, cat}) {
            SendBare(connection, ID::LeaveGame);
        }
        Forget({ann, bob, cat});
    }
}

TEST_F(LobbyLossyLink, TheSecondCopyOfAnInputIsNeitherRelayedNorCountedAgainstTheRate)
{
    LobbyLimits limits;
    limits.messageRate = 10;
    limits.maxBadMessages = 1;
    Restart(limits);
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    // The burst of 20 less what the introduction, the room and the slot took.
    std::int32_t step = RoomStep(room) + 5;
    for (std::uint16_t word = 1; word <= 10; ++word) {
        SendInput(ann, step + word, 0, word);
        SendInput(ann, step + word, 0, word);
        EXPECT_EQ(Expect<InputSync>(bob).input, (InputData{step + word, 0, word}));
        ExpectNothing(bob);
    }
    EXPECT_FALSE(IsClosed(ann));
    EXPECT_EQ(m_lobby->GetCounters().bad, 0u);
    // Another word for a step is no copy either, but the room keeps its first word for
    // every step: the sender is told that one instead.
    SendInput(ann, step + 10, 0, 0x0300);
    ExpectNothing(bob);
    EXPECT_EQ(Expect<InputSync>(ann).input, (InputData{step + 10, 0, 10}));
}

TEST_F(LobbyLossyLink, RelayedInputAndHeartbeatRepliesGoAlsoAsCopiesAndOtherMessagesDoNot)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    EXPECT_EQ(CopiesTo(ann) + CopiesTo(bob), 0u) << "room and slot messages have no copies";
    SendInput(ann, RoomStep(room) + 5, 0, 7);
    Expect<InputSync>(bob);
    ASSERT_EQ(CopiesTo(bob), 1u);
    EXPECT_EQ(m_outbox.m_copies[bob].back(), (InputSync{{}, {RoomStep(room) + 5, 0, 7}}.Encode()));
    EXPECT_EQ(CopiesTo(ann), 0u) << "the sender gets its own input back in neither way";

    // A heartbeat that arrives twice is answered once, both ways.
    Send(bob, HeartBeat{{}, 77, 30});
    Send(bob, HeartBeat{{}, 77, 30});
    EXPECT_EQ(Expect<HeartBeatReply>(bob).clientTimestamp, 77);
    ExpectNothing(bob);
    EXPECT_EQ(CopiesTo(bob), 2u);
    Send(bob, HeartBeat{{}, 78, 30});
    Expect<HeartBeatReply>(bob);
}

TEST_F(LobbyLossyLink, AQuietPlayersHeldButtonsAreReleasedItKeepsItsSlotAndWhatItSentBeforeDoesNotEndItsGame)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto cat = Introduced("Cat");
    auto room = RoomWith(ann, {bob, cat}, 3);
    TakeSlot(ann, 0, {ann, bob, cat});
    TakeSlot(bob, 1, {ann, bob, cat});
    std::int32_t last = RoomStep(room) + 8;
    SendInput(ann, last, 0, 0x0081);
    Forget({bob, cat});
    m_clock.AdvanceSteps(30);
    m_lobby->Quiet(ann);
    for (auto other : {ann, bob, cat}) {
        EXPECT_EQ(Expect<InputSync>(other).input, (InputData{RoomStep(room) + Lobby::RELEASE_LEAD_STEPS, 0, 0}));
        ExpectNothing(other);
    }
    EXPECT_EQ(LogLinesWith("gone quiet"), 1);
    // Its buttons are up now, and a quiet spectator holds none.
    m_lobby->Quiet(ann);
    m_lobby->Quiet(cat);
    ExpectNothing(bob);
    // Back again, what it sent before it went quiet comes too late for the room: it is
    // dropped, and its game goes on with the room's word for that step, which it is told;
    // then it plays on in its slot, and from then on input too old ends its game as ever.
    m_clock.AdvanceSteps(Lobby::CLIENT_ROLLBACK_STEPS);
    SendInput(ann, last + 1, 0, 0x0080);
    EXPECT_EQ(Expect<InputSync>(ann).input, (InputData{last + 1, 0, 0x0081}));
    ExpectNothing(ann);
    ExpectNothing(bob);
    EXPECT_EQ(LogLinesWith("from before it went quiet"), 1);
    SendInput(ann, RoomStep(room) + 8, 0, 0x0002);
    EXPECT_EQ(Expect<InputSync>(bob).input.input, 0x0002);
    SendInput(ann, last + 2, 0, 0x0001);
    ExpectBare(ann, ID::ErrorGameOldData);
    ExpectNothing(bob);
}

TEST_F(LobbyLossyLink, AQuietPlayersOwnWordForTheStepOfItsReleaseComesTooLateAndItIsToldTheRoomsWord)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    SendInput(ann, RoomStep(room) + 8, 0, 0x0081);
    Forget({bob});
    m_clock.AdvanceSteps(30);
    m_lobby->Quiet(ann);
    std::int32_t released = Expect<InputSync>(bob).input.step;
    EXPECT_EQ(Expect<InputSync>(ann).input, (InputData{released, 0, 0}));
    m_outbox.m_copies.clear();
    // Ann sampled that very step before the release reached it: Bob may have played the
    // release already, so the room keeps it, and Ann plays it too.
    SendInput(ann, released, 0, 0x0002);
    ExpectNothing(bob);
    EXPECT_TRUE(m_outbox.m_copies[bob].empty());
    EXPECT_EQ(Expect<InputSync>(ann).input, (InputData{released, 0, 0}));
    EXPECT_EQ(LogLinesWith("the room's stands"), 1);
    // Its word from the next step on is taken as ever.
    SendInput(ann, released + 1, 0, 0x0002);
    EXPECT_EQ(Expect<InputSync>(bob).input, (InputData{released + 1, 0, 0x0002}));
    ExpectNothing(ann);
}

} // namespace KestrelTest

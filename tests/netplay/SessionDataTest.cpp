/*
 * Checks how SessionData follows a room through server messages. The tests set up the fake link,
 * make a session, hand it encoded messages through Deliver and read back the slots, the spectator
 * count, the local slot and the input latency, along with the bus events and log lines that came
 * out. Counts and slot arrays are taken from the messages as they stand. This client is 7 and the
 * host 9, so a session made with the default slots starts as a spectator.
 */
#include "net/messages/PlayerLeft.h"
#include "net/messages/PlayerToSpecator.h"
#include "net/messages/SpectatorJoined.h"
#include "net/messages/SpectatorLeft.h"
#include "net/messages/SpectatorToPlayer.h"
#include "netplay/SessionData.h"
#include "tests/netplay/EventRecorder.h"
#include "tests/netplay/FakeServerLink.h"
#include "tests/shell/BusFixture.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr std::int32_t ME = 7;
constexpr std::int32_t HOST = 9;

class Session : public KestrelTest::BusFixture {
protected:
    Session() { link->clientID = ME; }

    std::unique_ptr<SessionData> Make(std::vector<std::int32_t> slots = {HOST, -1})
    {
        return std::make_unique<SessionData>(link, slots, 2, HOST);
    }

    void Deliver(const std::vector<std::uint8_t>& message)
    {
        link->Deliver(message);
        // Runs a frame so that events raised by the message reach the recorders before a test
        // reads them.
        host.RunFrames(1);
    }

    std::shared_ptr<KestrelTest::FakeServerLink> link = std::make_shared<KestrelTest::FakeServerLink>();
    KestrelTest::EventRecorder slotsUpdated{Bus(), EventIndex::GAME_PLAYER_SLOTS_UPDATED};
    KestrelTest::EventRecorder slotTaken{Bus(), EventIndex::GAME_SLOT_TAKEN};
    KestrelTest::EventRecorder spectate{Bus(), EventIndex::GAME_SWAP_TO_SPECTATE};
    KestrelTest::LogCapture log;
};

Kestrel::SpectatorToPlayer ToPlayer(std::int32_t client, std::vector<std::int32_t> slots)
{
    Kestrel::SpectatorToPlayer message;
    message.clientID = client;
    message.playerName = "Ada";
    message.numSpectators = 1;
    message.playerSlots = std::move(slots);
    message.baseLatency = 200;
    return message;
}

} // namespace

TEST_F(Session, ANewSessionTakesTheRoomAndTheServersFiguresAndBecomesCurrent)
{
    link->averagePing = 80;
    auto session = Make();
    EXPECT_EQ(SessionData::Instance(), session.get());
    EXPECT_THAT(session->PlayerSlots(), ElementsAre(HOST, -1));
    EXPECT_EQ(session->SpectatorCount(), 2);
    EXPECT_EQ(session->GetLocalSlot(), SessionData::PLAYER_SLOT_SPECTATE);
    EXPECT_FALSE(session->IsPlayerActive());
    EXPECT_FALSE(session->IsPlayerHost());
    EXPECT_EQ(session->SessionInputLatency(), 6) << "latency 80 (the ping) + ping 80: 4.8 steps, up to 5, plus 1";
    EXPECT_EQ(link->HandlerCount(), 1u);
    // A second session does not take over while the first is current, yet it does attach its own
    // handler to the link and raise its own slots event.
    auto second = Make();
    EXPECT_EQ(SessionData::Instance(), session.get()) << "one current session";
    host.RunFrames(1);
    EXPECT_THAT(slotsUpdated.Values(), ElementsAre(2, 2));

    session->Shutdown();
    EXPECT_EQ(SessionData::Instance(), nullptr);
    EXPECT_EQ(link->HandlerCount(), 1u) << "the second one still listens";
}

TEST_F(Session, WithoutAServerManagerTheLatencyIsTheDefaultAndTheClientIdZero)
{
    link->exists = false;
    // A ping this high would push the latency to the limit of 12, so the result of 6 shows it is
    // not used.
    link->averagePing = 500;
    auto session = std::make_unique<SessionData>(link, std::vector<std::int32_t>{0, -1}, 0, 0);
    EXPECT_TRUE(session->IsPlayerHost()) << "client id 0 hosts room of host 0";
    EXPECT_EQ(session->SessionInputLatency(), 6) << "150 ms: 4.5 steps, up to 5, plus 1";
    EXPECT_EQ(link->HandlerCount(), 0u);
}

TEST_F(Session, TheInputLatencyStaysBetweenFourAndTwelveSteps)
{
    struct Case {
        std::int32_t baseLatency;
        std::int32_t ping;
        std::int32_t steps;
    };
    // Latency and ping are added, halved and turned into steps of 1/60 s, rounded up, plus 1, then
    // held between 4 and 12. For 150 + 80 that is 115 ms or 6.9 steps, up to 7, plus 1: 8. For 134
    // + 0 it is 4.02, up to 5, plus 1: 6. The largest base latency needs a sum that does not wrap
    // in 32 bits.
    for (Case c : {Case{0, 0, 4}, Case{1000, 1000, 12}, Case{150, 80, 8}, Case{100, 0, 4}, Case{134, 0, 6},
                   Case{std::numeric_limits<std::int32_t>::max(), 80, 12}, Case{std::numeric_limits<std::int32_t>::min(), 0, 4}}) {
        link->averagePing = 0;
        auto session = Make();
        Kestrel::PlayerLeft left;
        left.clientID = HOST;
        left.playerSlots = {-1, -1};
        left.baseLatency = c.baseLatency;
        Deliver(left.Encode());
        // Changed only after the message was handled: the ping counts as it is when
        // SessionInputLatency is called, not as it was when the session was made.
        link->averagePing = c.ping;
        EXPECT_EQ(session->SessionInputLatency(), c.steps) << c.baseLatency << " + " << c.ping;
    }
}

TEST_F(Session, SpectatorsComingAndGoingAreCountedAndToldOfExceptThisClientJoining)
{
    auto session = Make();
    Kestrel::SpectatorJoined self;
    self.clientID = ME;
    self.numSpectators = 3;
    Deliver(self.Encode());
    EXPECT_EQ(session->SpectatorCount(), 3);
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "A spectator has joined the room."), 0);

    Kestrel::SpectatorJoined other;
    other.clientID = 12;
    other.numSpectators = 4;
    Deliver(other.Encode());
    Kestrel::SpectatorLeft left;
    left.clientID = 12;
    left.numSpectators = 3;
    Deliver(left.Encode());
    EXPECT_EQ(session->SpectatorCount(), 3);
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "A spectator has joined the room."), 1);
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "A spectator has left the room."), 1);
}

TEST_F(Session, TakingASlotAndGivingItUpMoveTheLocalPlayer)
{
    auto session = Make();
    Deliver(ToPlayer(ME, {HOST, ME}).Encode());
    // The local slot is the index at which this client's id stands in the array: 1 in {9, 7}.
    EXPECT_EQ(session->GetLocalSlot(), 1);
    EXPECT_TRUE(session->IsPlayerActive());
    EXPECT_EQ(link->GetClientName(ME), "Ada");
    EXPECT_THAT(slotTaken.Values(), ElementsAre(1));
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Ada has joined the game. Good luck!"), 1);

    Kestrel::PlayerToSpecator back;
    back.clientID = ME;
    back.numSpectators = 3;
    back.playerSlots = {HOST, -1};
    back.baseLatency = 120;
    Deliver(back.Encode());
    EXPECT_EQ(session->GetLocalSlot(), SessionData::PLAYER_SLOT_SPECTATE);
    EXPECT_EQ(session->SpectatorCount(), 3);
    EXPECT_THAT(spectate.Values(), ElementsAre(0));
    // No name is set in this message, so Ada is the name kept from the message before.
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Ada switched to spectator."), 1);
    // The value is the length of the slot array, sent once by the constructor and once for each of
    // the two messages.
    EXPECT_THAT(slotsUpdated.Values(), ElementsAre(2, 2, 2));
}

TEST_F(Session, SlotMessagesAboutOthersOrWithoutThisClientLeaveTheLocalSlotAlone)
{
    auto session = Make({HOST, ME, -1});
    Deliver(ToPlayer(ME, {HOST, ME, -1}).Encode());
    ASSERT_EQ(session->GetLocalSlot(), 1);

    // Even a departure of this very client leaves the local slot alone; moving it is left to the
    // two messages that swap player and spectator.
    Kestrel::PlayerLeft left;
    left.clientID = ME;
    left.playerSlots = {HOST, -1, -1};
    left.baseLatency = 150;
    Deliver(left.Encode());
    EXPECT_EQ(session->GetLocalSlot(), 1) << "a PlayerLeft does not move the local player";
    EXPECT_THAT(session->PlayerSlots(), ElementsAre(HOST, -1, -1));
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Player Ada has left the game."), 1);

    Deliver(ToPlayer(ME, {HOST, 12}).Encode());
    EXPECT_EQ(session->GetLocalSlot(), 1) << "this client's id is in no slot";
    EXPECT_THAT(session->PlayerSlots(), ElementsAre(HOST, 12)) << "a new length replaces the array";
    Deliver(ToPlayer(12, {HOST, 12}).Encode());
    EXPECT_THAT(slotTaken.Values(), ElementsAre(1)) << "only the first message named this client in a slot";

    // The right id with only two bytes after it, too short to decode, so the slots stay as the
    // last whole message left them.
    Deliver({Kestrel::ID::SpectatorToPlayer, 1, 2});
    EXPECT_THAT(session->PlayerSlots(), ElementsAre(HOST, 12)) << "a malformed message changes nothing";
}

// The online game over links that delay and lose datagrams: what it sends, input that
// arrives out of order, and a client that stands still for a while (a phone asleep).

#include "input/OakInputManager.h"
#include "net/messages/HeartBeatReply.h"
#include "net/messages/InputSync.h"
#include "net/messages/SpectatorToPlayer.h"
#include "tests/netplay/BareLoop.h"
#include "tests/netplay/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

using KestrelTest::OnlineFixture;

namespace {

class LossyLink : public OnlineFixture {
protected:
    ~LossyLink() override { OakInputManager::ForceRandomInput(false); }

    // Plays in slot 1 with random presses.
    EmulatorCore& PlayInSlot1()
    {
        OakInputManager::ForceRandomInput(true);
        EmulatorCore& game = Play();
        TakeSlot1();
        return game;
    }
};

} // namespace

TEST_F(LossyLink, EachInputGoesReliablyAndAsACopyAndNothingElseHasOne)
{
    EmulatorCore& game = PlayInSlot1();
    host.RunFrames(60);
    std::vector<std::vector<std::uint8_t>> sent = link->Sent(Kestrel::ID::InputSync);
    ASSERT_GT(sent.size(), 10u) << "random presses change the word nearly every step";
    EXPECT_EQ(link->copies, sent);
    for (const auto& message : sent) {
        EXPECT_EQ(Kestrel::InputSync::FromBytes(message)->input.slot, 1);
    }
    EXPECT_EQ(game.GetState(), GameState::STARTED);
}

TEST_F(LossyLink, InputThatOvertookOlderInputOfItsSlotEndsTheGameAsIfAllHadComeInOrder)
{
    constexpr std::uint16_t LEFT = 64;
    constexpr std::uint16_t RIGHT = 128;
    EmulatorCore& game = Play();
    host.RunUntil([&] { return game.GetActualStep() >= 150; }, 200);
    // The slot's first records, the newest first: each is older than all the slot had.
    link->Deliver(Input(140, 1, RIGHT));
    link->Deliver(Input(130, 1, 0));
    link->Deliver(Input(120, 1, LEFT));
    host.RunUntil([&] { return game.GetActualStep() >= 200; }, 100);
    std::int32_t end = game.GetActualStep();
    std::uint64_t played = KestrelTest::StateHash(*game.GetCore());
    game.Quit();
    host.RunFrames(2);
    KestrelTest::WordAt words = [](std::int32_t step, std::uint8_t port) -> std::uint16_t {
        if (port != 1 || step < 120) {
            return 0;
        }
        return step < 130 ? LEFT : step < 140 ? 0 : RIGHT;
    };
    EXPECT_EQ(played, KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, 0, end, words)));
}

// The process stops for a while; the server's last reply came before. When it
// runs again, the room's clock has moved on: no step runs and no input goes until a
// reply to a heartbeat sent after the stop arrives, and the room's input for the steps
// slept through, which came first, is in before those steps run. A long stop is not
// taken for the server's silence.
class StoppedClient : public LossyLink, public testing::WithParamInterface<double> {};

TEST_P(StoppedClient, WaitsForTheRoomsClockAndPlaysOnWithoutStaleInput)
{
    constexpr std::uint16_t RIGHT = 128;
    double seconds = GetParam();
    EmulatorCore& game = PlayInSlot1();
    host.RunFrames(60);
    std::int32_t stoppedAt = game.GetActualStep();
    std::size_t sentBefore = link->Sent(Kestrel::ID::InputSync).size();
    // Heartbeats go 1.5 s apart: the last reply came a while before the stop.
    std::int64_t beforeStop = link->UtcNow();
    link->frozenServerUpdate = beforeStop - OnlineHarness::StepTicks(1.4 * 60);
    link->skew += OnlineHarness::StepTicks(seconds * 60);
    // A reply to a heartbeat sent before the stop: it tells nothing of the room since.
    Kestrel::HeartBeatReply stale;
    stale.clientTimestamp = beforeStop;
    link->Deliver(stale.Encode());
    host.RunFrames(30);
    EXPECT_EQ(link->resumes, 1);
    EXPECT_EQ(game.GetActualStep(), stoppedAt);
    EXPECT_EQ(link->Sent(Kestrel::ID::InputSync).size(), sentBefore);
    EXPECT_EQ(game.GetState(), GameState::STARTED) << "a stop of the client's own is no lost connection";

    std::int32_t slept = stoppedAt + static_cast<std::int32_t>(seconds * 30);
    link->Deliver(Input(slept, 0, RIGHT));
    Kestrel::HeartBeatReply fresh;
    fresh.clientTimestamp = link->UtcNow();
    link->Deliver(fresh.Encode());
    link->frozenServerUpdate.reset();
    int replaysBefore = game.ReplayFrames();
    host.RunUntil([&] { return link->Sent(Kestrel::ID::InputSync).size() > sentBefore; }, 60);
    std::vector<std::vector<std::uint8_t>> sent = link->Sent(Kestrel::ID::InputSync);
    ASSERT_GT(sent.size(), sentBefore);
    EXPECT_GE(Kestrel::InputSync::FromBytes(sent[sentBefore])->input.step, game.GetExpectedStep())
        << "the first input after the stop is for a step still to come";
    host.RunUntil([&] { return game.GetState() == GameState::STARTED && game.GetActualStep() > slept; }, 60);
    EXPECT_GT(game.GetActualStep(), slept);
    EXPECT_EQ(game.ReplayFrames(), replaysBefore) << "the room's input came in before the steps it is for ran";
    EXPECT_TRUE(game.GetInputStack()->QueryInput(slept, 0, 7));
}

INSTANTIATE_TEST_SUITE_P(Seconds, StoppedClient, testing::Values(2.0, 5.0, 10.0));

// The server released a player that went quiet (a phone asleep, a stall): once awake, a
// player who still holds its buttons must get them back without pressing anew.
TEST_F(LossyLink, AHeldButtonComesBackAfterTheServerReleasedThePlayersSlot)
{
    constexpr std::uint16_t B = 1;
    EmulatorCore& game = Play();
    TakeSlot1();
    host.Backend().Post(Oak::PlatformEvent::KeyDown(static_cast<int>(Oak::KeyCode::JoystickButton0)));
    host.RunFrames(10);
    ASSERT_EQ(link->Sent(Kestrel::ID::InputSync).size(), 1u);
    std::int32_t released = game.GetActualStep() + 2;
    link->Deliver(Input(released, 1, 0));
    host.RunFrames(20);
    std::vector<std::vector<std::uint8_t>> sent = link->Sent(Kestrel::ID::InputSync);
    ASSERT_EQ(sent.size(), 2u);
    Kestrel::InputData again = Kestrel::InputSync::FromBytes(sent.back())->input;
    EXPECT_GT(again.step, released);
    EXPECT_EQ(again.input, B);
    EXPECT_EQ(game.GetInputStack()->WordAt(released, 1), 0) << "the room's release stands for its step";
    EXPECT_EQ(game.GetInputStack()->WordAt(again.step, 1), B);
}

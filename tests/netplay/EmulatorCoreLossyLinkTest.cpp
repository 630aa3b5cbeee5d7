// The online game over links that delay and lose datagrams: what it sends, and input
// that arrives out of order.

#include "input/OakInputManager.h"
#include "net/messages/InputSync.h"
#include "net/messages/SpectatorToPlayer.h"
#include "tests/netplay/BareLoop.h"
#include "tests/netplay/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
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
        Kestrel::SpectatorToPlayer taken;
        taken.clientID = CLIENT;
        taken.playerName = "me";
        taken.playerSlots = {OTHER, CLIENT};
        link->Deliver(taken.Encode());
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

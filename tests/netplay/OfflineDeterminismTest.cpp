/*
 * Plays 10,000 steps in the game screen under random but repeatable input and checks that the core
 * ends in the same state as in BareLoop fed with the same words. The word sampled in each frame is
 * kept, shifted by the input delay and handed to BareLoop by step and port. A last run without
 * input must end differently, or equal hashes would prove nothing.
 */
#include "engine/InputAxis.h"
#include "engine/KeyCode.h"
#include "tests/netplay/BareLoop.h"
#include "tests/netplay/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t STEPS = 10'000;
// Input sampled in the frame that runs step s applies to step s + 2 (the next step,
// plus the offline input latency of one).
constexpr std::int32_t INPUT_DELAY = 2;
constexpr int A_BUTTON = static_cast<int>(Oak::KeyCode::JoystickButton1);

class OfflineDeterminism : public KestrelTest::GameFixture {
protected:
    // Holds a random choice of A and stick positions for random stretches of steps.
    void PostScriptedInput(std::int32_t step)
    {
        if (step < m_nextChange) {
            return;
        }
        // The next change comes 1 to 40 steps later; until then the button and stick stay as
        // posted.
        m_nextChange = step + std::uniform_int_distribution<int>(1, 40)(m_random);
        std::uniform_int_distribution<int> position(-1, 1);
        host.Backend().Post(Oak::PlatformEvent::Axis(std::string(Oak::InputAxis::AXIS1), static_cast<float>(position(m_random))));
        host.Backend().Post(Oak::PlatformEvent::Axis(std::string(Oak::InputAxis::AXIS2), static_cast<float>(position(m_random))));
        bool dash = m_random() % 3 == 0;
        host.Backend().Post(dash ? Oak::PlatformEvent::KeyDown(A_BUTTON) : Oak::PlatformEvent::KeyUp(A_BUTTON));
    }

    std::mt19937 m_random{2024};
    std::int32_t m_nextChange = 20;
};

} // namespace

TEST_F(OfflineDeterminism, TenThousandStepsEndInTheStateOfABareLoopGivenTheSameInput)
{
    EmulatorCore& game = StartOffline(rom);
    std::vector<std::uint16_t> sampled = {OakInputManager::GetLibretroFrame()};
    for (std::int32_t step = 1; step < STEPS; ++step) {
        PostScriptedInput(step);
        host.RunFrames(1);
        // The word for step 0 was taken before the loop, so index s holds the word of the frame
        // that ran step s. This relies on one step per frame, which the assert below confirms.
        sampled.push_back(OakInputManager::GetLibretroFrame());
    }
    ASSERT_EQ(game.GetActualStep(), STEPS);
    // Hashed before the return to the menu, which unloads the scene; game must not be used after
    // that.
    std::uint64_t played = KestrelTest::StateHash(*game.GetCore());
    Flow().RequestFlowState(FlowState::Menu);
    host.RunFrames(2);
    ASSERT_FALSE(host.Scenes().IsLoaded("Game"));

    // Steps 0 to 2 ran before anything was sampled for them.
    std::vector<std::uint16_t> applied(STEPS, 0);
    // applied[3] is sampled[1] and applied[9999] is sampled[9997]; the last two samples come too
    // late for any step.
    for (std::int32_t step = INPUT_DELAY + 1; step < STEPS; ++step) {
        applied[static_cast<std::size_t>(step)] = sampled[static_cast<std::size_t>(step - INPUT_DELAY)];
    }
    auto bare = [&](const KestrelTest::WordAt& words) { return KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, 0, STEPS, words)); };
    EXPECT_EQ(played, bare([&](std::int32_t step, std::uint8_t port) { return port == 0 ? applied[static_cast<std::size_t>(step)] : 0; }));
    EXPECT_NE(played, bare([](std::int32_t, std::uint8_t) { return 0; })) << "the input mattered";
}

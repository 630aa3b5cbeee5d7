#include "engine/InputAxis.h"
#include "engine/KeyCode.h"
#include "libretro/Core.h"
#include "tests/netplay/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t STEPS = 10'000;
// Input sampled in the frame that runs step s applies to step s + 2 (the next step,
// plus the offline input latency of one).
constexpr std::int32_t INPUT_DELAY = 2;
constexpr int A_BUTTON = static_cast<int>(Oak::KeyCode::JoystickButton1);

std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

std::uint64_t StateHash(Libretro::Core& core)
{
    std::vector<std::uint8_t> state(static_cast<std::size_t>(core.GetSerializationSize()));
    EXPECT_TRUE(core.Serialize(state));
    return Fnv1a(state);
}

// The same game run by a bare loop: the core host alone, its input questions answered
// for port 0 from `words` by step, the stick from the directions as the game screen does.
std::uint64_t BareLoopHash(const std::filesystem::path& rom, const std::vector<std::uint16_t>& words)
{
    Libretro::LibretroDirs dirs;
    dirs.m_libRetroPath = KESTREL_DEMO_CORE_FILE;
    Libretro::Core core(dirs);
    core.Initialize();
    core.LoadGame(rom);
    EXPECT_TRUE(core.IsGameLoaded());
    std::size_t step = 0;
    auto held = [&](std::uint8_t port, std::uint32_t button) { return port == 0 && (words[step] >> button & 1) != 0; };
    core.JoypadButtonStateRequest.Attach(&core, [&](Libretro::JoypadEvent e) { return held(e.m_port, static_cast<std::uint32_t>(e.m_button)); });
    core.JoypadThumbStickStateRequest.Attach(&core, [&](Libretro::AnalogJoypadEvent e) {
        bool x = e.m_direction == Libretro::ThumbStickDirection::X;
        bool low = held(e.m_port, x ? 6 : 4);
        bool high = held(e.m_port, x ? 7 : 5);
        return low == high ? 0.0 : low ? -1.0 : 1.0;
    });
    for (step = 0; step < words.size(); ++step) {
        core.Run();
    }
    return StateHash(core);
}

class OfflineDeterminism : public KestrelTest::GameFixture {
protected:
    // Holds a random choice of A and stick positions for random stretches of steps.
    void PostScriptedInput(std::int32_t step)
    {
        if (step < m_nextChange) {
            return;
        }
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
        sampled.push_back(OakInputManager::GetLibretroFrame());
    }
    ASSERT_EQ(game.GetActualStep(), STEPS);
    std::uint64_t played = StateHash(*game.GetCore());
    Flow().RequestFlowState(FlowState::Menu);
    host.RunFrames(2);
    ASSERT_FALSE(host.Scenes().IsLoaded("Game"));

    // Steps 0 to 2 ran before anything was sampled for them.
    std::vector<std::uint16_t> applied(STEPS, 0);
    for (std::int32_t step = INPUT_DELAY + 1; step < STEPS; ++step) {
        applied[static_cast<std::size_t>(step)] = sampled[static_cast<std::size_t>(step - INPUT_DELAY)];
    }
    EXPECT_EQ(played, BareLoopHash(rom, applied));
    EXPECT_NE(played, BareLoopHash(rom, std::vector<std::uint16_t>(STEPS, 0))) << "the input mattered";
}

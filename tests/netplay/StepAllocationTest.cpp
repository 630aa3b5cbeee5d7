#include "libretro/Core.h"
#include "tests/netplay/BareLoop.h"
#include "tests/netplay/GameFixture.h"
#include "tests/support/CountingAllocator.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libretro-common/libretro.h>

#include <cstdint>
#include <vector>

using KestrelTest::AllocationsOf;

namespace {

constexpr int STEPS = 120;
constexpr std::int32_t REPLAY = 8;

// The demo core allocates inside its own run and save, as many times as the state it
// works on asks for. So each measurement of the frame loop is set against the core's
// library doing its own part alone, called directly, from the same state: a save and a
// run for each step, and for a replay a load and then a run and a save for each step
// but the first, whose state is the one loaded. What the frame loop and the core host add
// beyond that must be nothing.
class StepAllocation : public KestrelTest::OnlineFixture {
protected:
    template <class Function>
    Function Entry(const char* name)
    {
        void* library = ::dlopen(Game().GetCore()->LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(library, nullptr);
        return reinterpret_cast<Function>(::dlsym(library, name));
    }

    long CoreOwn(const std::vector<std::uint8_t>& from, int steps, bool load)
    {
        auto unserialize = Entry<decltype(&retro_unserialize)>("retro_unserialize");
        auto serialize = Entry<decltype(&retro_serialize)>("retro_serialize");
        auto run = Entry<decltype(&retro_run)>("retro_run");
        std::vector<std::uint8_t> state = from;
        unserialize(state.data(), state.size());
        return AllocationsOf([&] {
            if (load) {
                unserialize(from.data(), from.size());
            }
            for (int i = 0; i < steps; ++i) {
                // A replay's first step starts from the state it loaded, kept already.
                if (!load || i > 0) {
                    serialize(state.data(), state.size());
                }
                run();
            }
        });
    }

    long FrameAdvances(int count)
    {
        return AllocationsOf([&] {
            for (int i = 0; i < count; ++i) {
                link->skew += StepTicks(1);
                Game().OnlineUpdate();
            }
        });
    }
};

} // namespace

TEST_F(StepAllocation, AnOnlineStepAllocatesNothingBeyondTheCoresOwnRunAndSave)
{
    EmulatorCore& game = Play();
    // Past the first lap of the rollback ring and the panic list's first entry, and past
    // a first replay.
    host.RunUntil([&] { return game.GetActualStep() > 300; }, 400);
    game.ReplaySteps(game.GetActualStep() - REPLAY, game.GetActualStep());
    std::int32_t before = game.GetActualStep();
    std::vector<std::uint8_t> start = KestrelTest::StateOf(*game.GetCore());
    long advances = FrameAdvances(STEPS - REPLAY);
    std::vector<std::uint8_t> beforeLast = KestrelTest::StateOf(*game.GetCore());
    advances += FrameAdvances(REPLAY);
    std::int32_t now = game.GetActualStep();
    ASSERT_EQ(now, before + STEPS) << "one step a frame advance, each with its state saved";
    long replay = AllocationsOf([&] { game.ReplaySteps(now - REPLAY, now); });

    EXPECT_EQ(advances, CoreOwn(start, STEPS - REPLAY, false) + CoreOwn(beforeLast, REPLAY, false));
    EXPECT_EQ(replay, CoreOwn(beforeLast, REPLAY, true)) << "a replay of eight steps";
}

TEST_F(StepAllocation, TheCounterSeesAllocations)
{
    EXPECT_GE(AllocationsOf([] { std::vector<int> grown(1000); }), 1);
}

// Some cores send their sound a sample at a time, hundreds of times a frame.
TEST(CoreSoundAllocation, SoundSentInBatchesOrOneSampleAtATimeAllocatesNothing)
{
    Libretro::Core core{Libretro::LibretroDirs{}};
    std::size_t samples = 0;
    core.Audio.Attach(&samples, [&](std::span<const Libretro::AudioSample> batch) { samples += batch.size(); });
    const std::vector<std::int16_t> frame(2 * 800, 1);
    core.Core_AudioSampleBatch_Local(frame.data(), 800);
    long allocations = AllocationsOf([&] {
        for (int i = 0; i < 800; ++i) {
            core.Core_AudioSample_Local(1, -1);
        }
        core.Core_AudioSampleBatch_Local(frame.data(), 800);
    });
    EXPECT_EQ(samples, 3u * 800u);
    EXPECT_EQ(allocations, 0);
}

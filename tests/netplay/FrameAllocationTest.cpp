// Whole displayed frames of an online game allocate nothing: the engine's frame with its
// events, the input manager and the input stack with the local input changing every
// frame, its sending, the other player's input arriving through the connection's
// handlers, the frame loop with each step's saved state, and the demo core itself.
// Every allocation of the process counts (each form of operator new, and malloc).
#include "engine/PlatformEvent.h"
#include "net/messages/SpectatorToPlayer.h"
#include "tests/netplay/GameFixture.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

using KestrelTest::AllocationsOf;

namespace {

constexpr int FRAMES = 240;
constexpr int B_KEY = static_cast<int>(Oak::KeyCode::JoystickButton0);
constexpr std::uint16_t OTHER_WORDS[] = {0x0010, 0x0020, 0x0100, 0};

class FrameAllocation : public KestrelTest::OnlineFixture {
protected:
    // Joins as client 7 and takes slot 1 beside the other player in slot 0.
    EmulatorCore& PlayInSlotOne()
    {
        EmulatorCore& game = Play();
        TakeSlot1();
        host.RunFrames(2);
        return game;
    }
};

} // namespace

TEST_F(FrameAllocation, WholeOnlineFramesWithInputChangingAndMessagesArrivingAllocateNothing)
{
    EmulatorCore& game = PlayInSlotOne();
    ASSERT_TRUE(game.GetInputStack()->IsLocalPlayerActive());
    // Past the first lap of the rollback ring and the panic list's first entries, and past
    // the queues' first growth.
    for (int frame = 0; game.GetActualStep() <= 400 && frame < 500; ++frame) {
        host.Backend().Post(frame % 2 == 0 ? Oak::PlatformEvent::KeyDown(B_KEY) : Oak::PlatformEvent::KeyUp(B_KEY));
        host.RunFrames(1);
    }
    link->keepSent = false;
    // The other player's input, a few steps ahead as it would arrive, encoded beforehand
    // as the transport would hand it over.
    std::vector<std::vector<std::uint8_t>> arriving;
    for (int frame = 0; frame < FRAMES; ++frame) {
        arriving.push_back(Input(game.GetActualStep() + frame + 4, 0, OTHER_WORDS[frame % 4]));
    }
    std::int32_t before = game.GetActualStep();
    int sentBefore = link->sentCount;
    long allocations = AllocationsOf([&] {
        for (int frame = 0; frame < FRAMES; ++frame) {
            host.Backend().Post(frame % 2 == 0 ? Oak::PlatformEvent::KeyDown(B_KEY) : Oak::PlatformEvent::KeyUp(B_KEY));
            link->Deliver(arriving[std::size_t(frame)]);
            host.RunFrames(1);
        }
    });
    EXPECT_EQ(allocations, 0) << "over " << FRAMES << " displayed frames";
    EXPECT_EQ(game.GetActualStep() - before, FRAMES) << "a step a frame, each with its state saved";
    EXPECT_GE(link->sentCount - sentBefore, FRAMES) << "the local input changed every frame and went out";
    EXPECT_EQ(game.ReplayFrames(), 0) << "the other player's input came in time";
}

TEST_F(FrameAllocation, TheCounterSeesEveryKindOfAllocation)
{
    struct Case {
        const char* what;
        void (*allocate)();
    };
    // Kept where the compiler cannot see that nothing uses them.
    static void* volatile kept = nullptr;
    const Case cases[] = {
        {"operator new", [] { kept = ::operator new(16); ::operator delete(kept); }},
        {"operator new[]", [] { kept = ::operator new[](100); ::operator delete[](kept); }},
        {"aligned operator new", [] { kept = ::operator new(16, std::align_val_t(64)); ::operator delete(kept, std::align_val_t(64)); }},
        {"nothrow operator new", [] { kept = ::operator new(16, std::nothrow); ::operator delete(kept); }},
        {"malloc", [] { kept = std::malloc(100); std::free(kept); }},
        {"calloc", [] { kept = std::calloc(10, 10); std::free(kept); }},
        {"a vector's growth", [] { std::vector<int> grown(1000); kept = grown.data(); }},
    };
    for (const Case& c : cases) {
        EXPECT_GE(AllocationsOf(c.allocate), 1) << c.what;
    }
}

/*
 * Checks what a Core does with the calls a libretro core makes: video frames, audio, input queries
 * and polls. Tests on the fixture call the Core's own callback targets directly, with no library
 * loaded, and see the effect in Screen, in the return value and in handlers attached to its slots.
 * Another test runs two fault libraries through Run, and the last checks the slot itself when its
 * handlers change during a call.
 */
#include "libretro/Core.h"
#include "tests/libretro/ProbeLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Libretro::AudioSample;
using Libretro::Core;

namespace {

// A host with no core behind it: the tests call what the callbacks forward to.
class CallbacksTest : public testing::Test {
protected:
    CallbacksTest()
    {
        core.VideoFrame.Attach(this, [this](std::span<const std::uint8_t> pixels) {
            frames.push_back(pixels);
        });
        core.Audio.Attach(this, [this](std::span<const AudioSample> samples) {
            batches.emplace_back(samples.begin(), samples.end());
        });
    }

    Core core{Libretro::LibretroDirs{}};
    // These are views of the caller's buffer, not copies, so their bytes may be read only while
    // that buffer lives; the audio batches are copied.
    std::vector<std::span<const std::uint8_t>> frames;
    std::vector<std::vector<AudioSample>> batches;
};

} // namespace

TEST_F(CallbacksTest, ANullFrameRecordsItsSizeButDeliversNothing)
{
    core.Core_VideoRefresh_Local(nullptr, 320, 224, 320 * 4);
    EXPECT_EQ(core.Screen.Width, 320);
    EXPECT_EQ(core.Screen.Height, 224);
    // The pitch of 1280 that came with the null pointer is not recorded, only the width and
    // height.
    EXPECT_EQ(core.Screen.DataPitch, 0);
    EXPECT_TRUE(frames.empty());
}

TEST_F(CallbacksTest, FramesAreDroppedUnrecordedWhileRenderingIsOffOrNobodyListens)
{
    std::vector<std::uint8_t> pixels(64 * 8 * 4);
    core.ConfigureOutputCallbacks(false, true);
    core.Core_VideoRefresh_Local(pixels.data(), 64, 8, 64 * 4);
    // Rendering is switched on again so that the missing listener is the only reason left for the
    // second drop.
    core.ConfigureOutputCallbacks(true, true);
    core.VideoFrame.Detach(this);
    core.Core_VideoRefresh_Local(pixels.data(), 64, 8, 64 * 4);
    EXPECT_EQ(core.Screen.Width, 0);
    EXPECT_EQ(core.Screen.Height, 0);
    EXPECT_EQ(core.Screen.DataPitch, 0);
    EXPECT_TRUE(frames.empty());
}

TEST_F(CallbacksTest, AFrameIsHandedOnAsLaidOutWithoutACopyEndingAtTheLastRowsLastPixel)
{
    // This format takes four bytes a pixel. The size handed on is the pitch for each row but the
    // last, plus the last row's pixels: 12 + 2 * 4 = 20.
    core.Screen.PixelFormat = Libretro::PixelFormat::XRGB8888;
    // Two rows of two pixels with four bytes between the rows; the last row ends at its
    // last pixel, as a core's buffer may.
    std::vector<std::uint8_t> source(12 + 8);
    core.Core_VideoRefresh_Local(source.data(), 2, 2, 12);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data(), source.data());
    EXPECT_EQ(frames[0].size(), 20u);
    EXPECT_EQ(core.Screen.DataPitch, 12);

    // Rows without padding, and rows whose pitch is less than the width says (the pitch holds).
    struct Case {
        unsigned width;
        std::size_t pitch;
        std::size_t size;
    };
    std::vector<std::uint8_t> wide(3 * 16);
    // Four pixels at pitch 16 give 2 * 16 + 16 = 48. Three pixels need 12 bytes, more than the
    // pitch of 8, so the last row is cut to the pitch: 2 * 8 + 8 = 24.
    for (Case c : {Case{4, 16, 48}, Case{3, 8, 24}}) {
        core.Core_VideoRefresh_Local(wide.data(), c.width, 3, c.pitch);
        EXPECT_EQ(frames.back().data(), wide.data());
        EXPECT_EQ(frames.back().size(), c.size) << c.width << " pixels, pitch " << c.pitch;
        EXPECT_EQ(core.Screen.DataPitch, std::int32_t(c.pitch));
    }
}

TEST_F(CallbacksTest, AudioBatchesBecomeSamplesAndAreAlwaysTakenWhole)
{
    // The count passed with these is in stereo pairs, so six values make 3. The answer is the
    // count given, even when nothing is delivered.
    const std::int16_t interleaved[] = {1, -1, 300, -300, 32767, -32768};
    EXPECT_EQ(core.Core_AudioSampleBatch_Local(interleaved, 3), 3u);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], (std::vector<AudioSample>{{1, -1}, {300, -300}, {32767, -32768}}));

    EXPECT_EQ(core.Core_AudioSampleBatch_Local(interleaved, 0), 0u);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_TRUE(batches[1].empty()) << "an empty batch still reaches the handler";

    core.Core_AudioSample_Local(7, -7);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[2], (std::vector<AudioSample>{{7, -7}}));

    core.ConfigureOutputCallbacks(true, false);
    EXPECT_EQ(core.Core_AudioSampleBatch_Local(interleaved, 3), 3u) << "dropped, yet taken";
    core.Core_AudioSample_Local(1, 1);
    EXPECT_EQ(batches.size(), 3u);

    core.ConfigureOutputCallbacks(true, true);
    EXPECT_EQ(core.Core_AudioSampleBatch_Local(nullptr, 4), 4u) << "a batch without samples is dropped";
    EXPECT_EQ(batches.size(), 3u);
}

TEST_F(CallbacksTest, JoypadQueriesReachTheHandlerWithThePortCutToEightBits)
{
    EXPECT_EQ(core.Core_InputState_Local(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A), 0) << "no handler";
    std::vector<Libretro::JoypadEvent> asked;
    core.JoypadButtonStateRequest.Attach(this, [&](Libretro::JoypadEvent query) {
        asked.push_back(query);
        return query.m_button == Libretro::JoypadButton::A;
    });
    // 256 cut to eight bits is port 0, and the index 5 does not show in the query.
    EXPECT_EQ(core.Core_InputState_Local(256, RETRO_DEVICE_JOYPAD, 5, RETRO_DEVICE_ID_JOYPAD_A), 1);
    EXPECT_EQ(core.Core_InputState_Local(3, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B), 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (Libretro::JoypadEvent{0, Libretro::JoypadButton::A}));
    EXPECT_EQ(asked[1], (Libretro::JoypadEvent{3, Libretro::JoypadButton::B}));

    // Other devices, and joypads of a subclass, answer 0 without asking.
    EXPECT_EQ(core.Core_InputState_Local(0, RETRO_DEVICE_KEYBOARD, 0, RETRO_DEVICE_ID_JOYPAD_A), 0);
    // The subclass macro gives ((0 + 1) << 8) | 1 = 257, so the device must be compared whole; its
    // low byte alone would pass for a joypad.
    EXPECT_EQ(core.Core_InputState_Local(0, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0), 0, RETRO_DEVICE_ID_JOYPAD_A), 0);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(CallbacksTest, AnalogueAnswersAreScaledToInt16)
{
    EXPECT_EQ(core.Core_InputState_Local(0, RETRO_DEVICE_ANALOG, 0, 0), 0) << "no handler";
    double answer = 0;
    Libretro::AnalogJoypadEvent asked;
    core.JoypadThumbStickStateRequest.Attach(this, [&](Libretro::AnalogJoypadEvent query) {
        asked = query;
        return answer;
    });
    // The answer is multiplied by 32767 and cut toward zero: 0.5 gives 16383.5, so 16383. 2.0
    // gives 65534, whose low 16 bits read as -2, and 1e300 is clamped to an integer whose low 16
    // bits are all ones, so -1.
    const std::pair<double, std::int16_t> cases[] = {
        {1.0, 32767}, {-1.0, -32767}, {0.5, 16383}, {-0.5, -16383}, {0.0, 0},
        // Out of range keeps the low 16 bits; what no integer holds is clamped first.
        {2.0, -2}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1e300, -1},
    };
    for (auto [position, expected] : cases) {
        answer = position;
        EXPECT_EQ(core.Core_InputState_Local(258, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y),
                  expected)
            << position;
    }
    EXPECT_EQ(asked, (Libretro::AnalogJoypadEvent{2, Libretro::ThumbStick::Right, Libretro::ThumbStickDirection::Y}));
}

TEST_F(CallbacksTest, InputPollReachesItsHandler)
{
    int polls = 0;
    core.Core_InputPoll_Local();
    core.InputPoll.Attach(this, [&] { ++polls; });
    core.Core_InputPoll_Local();
    EXPECT_EQ(polls, 1);
}

TEST(FaultCores, NullFramesAndEmptyBatchesFromARunningCore)
{
    for (const char* path : {FAULT_NULL_FRAMES_LIBRETRO, FAULT_EMPTY_AUDIO_LIBRETRO}) {
        KestrelTest::ProbeLibrary probe(path);
        Libretro::LibretroDirs dirs;
        dirs.m_libRetroPath = path;
        Core core(dirs);
        core.Initialize();
        core.LoadGame(std::vector<std::uint8_t>{1});
        int pictures = 0;
        std::vector<std::size_t> batchSizes;
        core.VideoFrame.Attach(&pictures, [&](std::span<const std::uint8_t>) { ++pictures; });
        core.Audio.Attach(&pictures, [&](std::span<const AudioSample> samples) { batchSizes.push_back(samples.size()); });
        for (int i = 0; i < 3; ++i) {
            core.Run();
        }
        // Each library is the other's control: one gives no pictures but batches of 2, the other 3
        // pictures but empty batches. The string comparison looks at the text of the path, not at
        // its address.
        bool nullFrames = std::string(path) == FAULT_NULL_FRAMES_LIBRETRO;
        EXPECT_EQ(pictures, nullFrames ? 0 : 3) << path;
        EXPECT_EQ(core.Screen.Width, nullFrames ? 320 : 4) << path;
        EXPECT_EQ(batchSizes, std::vector<std::size_t>(3, nullFrames ? 2 : 0)) << path;
    }
}

TEST(HandlerSlot, AHandlerThatDetachesAndAttachesWhileCalledLeavesTheCallOnItsHandlersAndTheNextOnTheNewOnes)
{
    Libretro::HandlerSlot<int(int)> slot;
    int first = 0;
    int second = 0;
    int added = 0;
    std::vector<int> seen;
    slot.Attach(&first, [&](int value) {
        seen.push_back(value);
        // The handler removes itself while it runs, so the slot has to keep the old list, and with
        // it this function and its captures, alive until the call ends.
        slot.Detach(&first);
        slot.Detach(&second);
        slot.Attach(&added, [&](int other) { seen.push_back(-other); return 3; });
        // Asked again while this call runs: the list replaced just now answers.
        seen.push_back(slot(value + 10));
        return 1;
    });
    slot.Attach(&second, [&](int value) { seen.push_back(value * 100); return 2; });
    // In order: first records 1, the inner call records -11 and its answer 3, then second, still
    // on the old list, records 100. The result is the last handler's answer, 2.
    EXPECT_EQ(slot(1), 2);
    EXPECT_EQ(seen, (std::vector<int>{1, -11, 3, 100}));
    seen.clear();
    EXPECT_EQ(slot(5), 3);
    EXPECT_EQ(seen, (std::vector<int>{-5}));
}

/*
 * Checks the Speaker, which queues stereo samples from the core and hands them to the audio device
 * in blocks. Deliver plays the part of the core and direct calls to OnAudioFilterRead play the
 * device, so the tests decide the order of both sides. The mute setting arrives as an event and
 * therefore needs a host frame after each change.
 */
#include "engine/AudioSource.h"
#include "engine/Scene.h"
#include "engine/headless/TestHost.h"
#include "libretro/Speaker.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Libretro::AudioSample;
using Libretro::Speaker;

namespace {

class SpeakerTest : public testing::Test {
protected:
    SpeakerTest()
    {
        host.Scenes().Register("Game", [this](Oak::Scene& scene) {
            scene.CreateGameObject("EventManager").AddComponent<EventManager>();
            Oak::GameObject& sound = scene.CreateGameObject("Sound");
            source = &sound.AddComponent<Oak::AudioSource>();
            speaker = &sound.AddComponent<Speaker>();
        });
        host.Scenes().LoadSceneAsync("Game");
        // The scene is built during this frame; source and speaker are null before it.
        host.RunFrames(1);
    }

    // The two default channels have opposite signs, so a check can tell left from right and these
    // samples from others.
    void Deliver(std::size_t count, AudioSample sample = {100, -100})
    {
        std::vector<AudioSample> samples(count, sample);
        speaker->ReceiveAudioSamples(samples);
    }

    Oak::TestHost host;
    Oak::AudioSource* source = nullptr;
    Speaker* speaker = nullptr;
};

} // namespace

// The queue holds at most 8191 samples. 8000 + 191 just fits, while 8000 + 200 empties the queue
// and leaves the 200 new ones. A delivery of 8192 or more is itself cut to 8191.
TEST_F(SpeakerTest, ADeliveryThatWouldFillTheQueueEmptiesItFirst)
{
    struct Case {
        std::size_t queued;
        std::size_t delivered;
        std::int32_t after;
        bool emptied;
    };
    for (const Case& c : {Case{8000, 200, 200, true}, Case{8000, 191, 8191, false}, Case{0, 8192, 8191, true}, Case{10, 20000, 8191, true}}) {
        SCOPED_TRACE(c.delivered);
        // One speaker serves all cases, so what the last one left is drained first, at two floats
        // a sample.
        std::vector<float> drain(static_cast<std::size_t>(speaker->QueuedSamples()) * 2);
        speaker->OnAudioFilterRead(drain, 2);
        Deliver(c.queued);
        Deliver(c.delivered, {1, 2});
        EXPECT_EQ(speaker->QueuedSamples(), c.after);
        std::vector<float> block(2);
        // Reads one sample, so it must follow the count check above.
        ASSERT_TRUE(speaker->OnAudioFilterRead(block, 2));
        // After emptying, the oldest sample left is one of the new delivery.
        EXPECT_FLOAT_EQ(block[1], (c.emptied ? 2 : -100) * Speaker::DIV_BY_INT16);
    }
}

TEST_F(SpeakerTest, ABlockIsFilledWholeOrLeftUntouched)
{
    Deliver(511);
    // The value 7 marks the block, so that any write to it would show.
    std::vector<float> block(512 * 2, 7.0f);
    EXPECT_FALSE(speaker->OnAudioFilterRead(block, 2));
    EXPECT_EQ(block[0], 7.0f);
    EXPECT_EQ(speaker->QueuedSamples(), 511);

    // 511 + 89 makes 600 queued, and the block of 512 leaves 88.
    Deliver(89);
    EXPECT_TRUE(speaker->OnAudioFilterRead(block, 2));
    EXPECT_EQ(speaker->QueuedSamples(), 88);
    EXPECT_EQ(speaker->TotalQueuedSamples(), 600) << "what the device took still counts";
}

// Each value is divided by 32768, so -32768 becomes exactly -1 and 32767 falls just short of 1.
TEST_F(SpeakerTest, SamplesBecomeFloatsForOneOrMoreChannels)
{
    Deliver(1, {-32768, 32767});
    std::vector<float> stereo(2);
    speaker->OnAudioFilterRead(stereo, 2);
    EXPECT_FLOAT_EQ(stereo[0], -1.0f);
    EXPECT_FLOAT_EQ(stereo[1], 0.99996948f);

    Deliver(1, {-32768, 32767});
    std::vector<float> mono(1);
    speaker->OnAudioFilterRead(mono, 1);
    // Mono is the mean of both channels: (-1 + 0.99996948) / 2.
    EXPECT_FLOAT_EQ(mono[0], -1.5258789e-05f);

    Deliver(1, {1000, 2000});
    std::vector<float> four(4, 9.0f);
    speaker->OnAudioFilterRead(four, 4);
    EXPECT_EQ(four[2], 9.0f) << "further channels are left as they were";
    EXPECT_EQ(four[3], 9.0f);
}

TEST_F(SpeakerTest, MuteDropsDeliveriesAndLeavesBlocksButKeepsWhatWasQueued)
{
    Deliver(300);
    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingMuteAudio, 1);
    host.RunFrames(1);
    Deliver(300);
    EXPECT_EQ(speaker->QueuedSamples(), 300);
    EXPECT_EQ(speaker->TotalQueuedSamples(), 300) << "a muted delivery is not queued";
    // Asks for 256 of the 300 queued, so only the mute can be the reason for the refusal.
    std::vector<float> block(256 * 2, 5.0f);
    EXPECT_FALSE(speaker->OnAudioFilterRead(block, 2));
    EXPECT_EQ(block[0], 5.0f);

    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingMuteAudio, 0);
    host.RunFrames(1);
    EXPECT_TRUE(speaker->OnAudioFilterRead(block, 2));
    // The 300 from before the mute less the block of 256.
    EXPECT_EQ(speaker->QueuedSamples(), 44);
}

TEST_F(SpeakerTest, ThePitchMatchesTheCoresSoundToTheDevice)
{
    // 24000 / 48000 gives 0.5. A core at 50 frames a second is sped up by 60 / 50, which gives
    // 0.6.
    EXPECT_FLOAT_EQ(Speaker::ExpectedPitch(24000.0, 60.0, 48000), 0.5f);
    EXPECT_FLOAT_EQ(Speaker::ExpectedPitch(24000.0, 50.0, 48000), 0.6f);
    // Rates a core or a device should never give: a finite pitch all the same.
    struct Case {
        double sampleRate;
        double fps;
        int deviceRate;
        float pitch;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A bad frame rate only drops its factor and leaves 0.5. A bad sample rate or device rate
    // gives 1, as does a result that overflows, such as 1e300 with 1e-300.
    for (Case c : {Case{24000.0, 0.0, 48000, 0.5f}, Case{24000.0, -60.0, 48000, 0.5f}, Case{24000.0, nan, 48000, 0.5f},
                   Case{24000.0, infinity, 48000, 0.5f}, Case{0.0, 60.0, 48000, 1.0f}, Case{nan, 60.0, 48000, 1.0f},
                   Case{24000.0, 60.0, 0, 1.0f}, Case{1e300, 1e-300, 48000, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.sampleRate) + " Hz at " + std::to_string(c.fps) + " fps");
        EXPECT_FLOAT_EQ(Speaker::ExpectedPitch(c.sampleRate, c.fps, c.deviceRate), c.pitch);
    }
    speaker->Recalibrate(0.5f);
    EXPECT_FLOAT_EQ(source->GetPitch(), 0.5f);
    EXPECT_TRUE(host.Backend().GetSilentAudio().IsAttached(*source));
}

TEST_F(SpeakerTest, ADestroyedSpeakerIsNoLongerTheSourcesFilter)
{
    // Enough is queued for the read below, so its failure cannot come from an empty queue.
    Deliver(256);
    Oak::Component::Destroy(speaker);
    // Lets the destruction take effect; speaker must not be used after this.
    host.RunFrames(1);
    std::vector<float> block(2);
    EXPECT_FALSE(source->Read(block, 2));
}

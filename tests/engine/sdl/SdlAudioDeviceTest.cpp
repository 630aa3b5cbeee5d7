#include "engine/AudioFilter.h"
#include "engine/AudioSource.h"
#include "engine/sdl/SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the audio thread's requests and gives nothing, so that each request is one block.
class CountingFilter final : public Oak::AudioFilter {
public:
    bool OnAudioFilterRead(std::span<float>, int) override
    {
        ++reads;
        return false;
    }
    std::atomic<int> reads{0};
};

} // namespace

TEST(SdlAudioDevice, ASourceWhosePitchGivesNoRateIsNeverAskedForSoundAndAnyOtherIs)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        float pitch;
        bool played;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // A rate far beyond any sound card's is refused by the resampler: logged, and silent.
    const std::vector<Case> cases = {{infinity, false}, {-infinity, false}, {std::numeric_limits<float>::quiet_NaN(), false},
                                     {0.0f, false},     {-1.0f, false},     {1e30f, false},
                                     {1.0f, true},      {1e-30f, true},     {4.0f, true}};
    std::vector<CountingFilter> filters(cases.size());
    std::vector<Oak::AudioSource> sources(cases.size());
    Oak::SdlAudioDevice device;
    ASSERT_TRUE(device.IsOpen());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sources[i].SetPitch(cases[i].pitch);
        sources[i].SetFilter(&filters[i]);
        device.Attach(sources[i]);
    }
    // The device visits every source in each callback: once a played source has been asked
    // twice, every source has had a whole callback.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto askedTwice = [&] {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].played && filters[i].reads < 2) {
                return false;
            }
        }
        return true;
    };
    while (!askedTwice() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (Oak::AudioSource& source : sources) {
        device.Detach(source);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("pitch " + std::to_string(cases[i].pitch));
        if (cases[i].played) {
            EXPECT_GE(filters[i].reads, 2);
        } else {
            EXPECT_EQ(filters[i].reads, 0);
        }
    }
}

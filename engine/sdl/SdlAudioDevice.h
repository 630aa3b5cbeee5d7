#pragma once

#include "engine/AudioDevice.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include <memory>
#include <mutex>
#include <vector>

namespace Oak {

// The sound card through SDL: float stereo at the device's own rate. Its callback, on
// SDL's audio thread, asks each attached source's filter for blocks at the source's rate
// (pitch × the device's), resamples them with an SDL audio stream, and mixes. Each
// source plays through a jitter buffer: it starts (and, after running dry, starts again)
// once PRIME_FRAMES are waiting, so a producer on another thread may be late by that much
// without a gap in the sound.
class SdlAudioDevice final : public AudioDevice {
public:
    static constexpr int PREFERRED_RATE = 48000;
    static constexpr int CHANNELS = 2;
    // Frames asked of a filter at a time.
    static constexpr int BLOCK_FRAMES = 256;
    // About 85 ms at 48 kHz.
    static constexpr int PRIME_FRAMES = 4096;

    // Without a usable device it logs why and plays nothing. The device may choose
    // another rate than the one asked for.
    explicit SdlAudioDevice(int preferredRate = PREFERRED_RATE);
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
    ~SdlAudioDevice() override;

    bool IsOpen() const { return m_device != 0; }
    int SampleRate() const override { return m_rate; }
    int Channels() const override { return CHANNELS; }
    // Frames of silence played because a started source ran dry, over all sources.
    std::int64_t StarvedFrames() const { return m_starvedFrames.load(); }
    // The longest time SDL's audio thread stayed away between two callbacks since the
    // last call, not counting time spent inside them: how long the system held it up.
    std::chrono::microseconds TakeLongestAbsence();
    void Attach(AudioSource& source) override;
    void Detach(AudioSource& source) override;

private:
    struct Stream {
        AudioSource* source;
        SDL_AudioStream* resampler = nullptr;
        float pitch = 0.0f;
        bool playing = false;
    };

    static void SDLCALL Callback(void* self, Uint8* bytes, int length);
    void NoteAbsence();
    void Mix(float* output, int frames);
    bool Fill(Stream& stream, int frames);
    void Play(Stream& stream, float* output, int frames);
    void Resample(Stream& stream, float pitch);

    SDL_AudioDeviceID m_device = 0;
    int m_rate = PREFERRED_RATE;
    std::mutex m_mutex;
    std::vector<Stream> m_streams;
    std::vector<float> m_block;
    std::vector<float> m_mixed;
    std::atomic<std::int64_t> m_starvedFrames{0};
    // Audio thread only.
    std::chrono::steady_clock::time_point m_lastCallbackEnd{};
    std::atomic<std::int64_t> m_longestAbsenceMicros{0};
};

} // namespace Oak

#pragma once

#include "engine/AudioFilter.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "libretro/AudioSample.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

namespace Libretro {

// Plays the core's sound: the core's stereo samples, made on the main thread, wait in one
// bounded queue; the audio thread takes them block by block as floats. The rates are
// matched once per game by the pitch of the audio source this feeds, not by resampling
// here. The mute setting silences it.
class Speaker : public Oak::Component, public Oak::AudioFilter {
public:
    static constexpr float DIV_BY_INT16 = 1.0f / 32768.0f;
    static constexpr std::int32_t m_bufferSize = 8192;

    // The pitch that matches a core's sound to the device: the core makes
    // sampleRate / fps samples per emulated frame and 60 frames run per second.
    static float ExpectedPitch(double sampleRate, double fps, int deviceRate);

    // Main thread: queues a batch. When the queue would reach its size, what it held is
    // dropped first; of a batch as big as the queue itself only the newest part is kept.
    void ReceiveAudioSamples(std::span<const AudioSample> samples);
    void Recalibrate(float expectedPitch);
    void OnSettingUpdated(std::int32_t setting);

    // The audio thread's block request: fills the whole block (true) or leaves it untouched.
    bool OnAudioFilterRead(std::span<float> data, int channels) override;

    std::int32_t QueuedSamples() const;
    // Main thread: every sample queued since the speaker began, heard or dropped since.
    std::int64_t TotalQueuedSamples() const { return m_totalQueued; }
    // Deliveries that found the queue too full and emptied it.
    std::int64_t Overflows() const { return m_overflows.load(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Append(std::span<const AudioSample> samples);

    // The queue: a ring of m_bufferSize samples, oldest at m_head.
    std::array<AudioSample, m_bufferSize> m_feedBuffer{};
    std::int32_t m_head = 0;
    std::int32_t m_count = 0;
    mutable std::mutex m_feedMutex;
    Oak::Ref<Oak::AudioSource> m_audioSource;
    // Written on the main thread, read on both.
    std::atomic<bool> m_muteAudio{false};
    std::atomic<std::int64_t> m_overflows{0};
    std::int64_t m_totalQueued = 0;
};

} // namespace Libretro

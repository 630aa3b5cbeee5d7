#pragma once

#include "engine/AudioFilter.h"
#include "engine/Component.h"

#include <atomic>
#include <mutex>
#include <span>

namespace Oak {

// A sound output on a game object. Its filter makes the samples; the platform's audio
// device plays them while the source is active, drawing pitch × the device's rate of
// them per second (it resamples the stream), so a producer slower or faster than the
// device stays in step on average.
class AudioSource : public Component {
public:
    float GetPitch() const { return m_pitch.load(); }
    void SetPitch(float pitch) { m_pitch = pitch; }

    // Not owned. Once this returns, the audio thread no longer calls the old filter.
    void SetFilter(AudioFilter* filter);

    // The audio thread's call: fills `data` from the filter; false when there is no
    // filter or it had nothing to give.
    bool Read(std::span<float> data, int channels);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::atomic<float> m_pitch{1.0f};
    std::mutex m_filterMutex;
    AudioFilter* m_filter = nullptr;
};

} // namespace Oak

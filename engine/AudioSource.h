#pragma once

#include "engine/AudioFilter.h"
#include "engine/Component.h"

#include <atomic>

namespace Oak {

// A sound output on a game object. Its filter makes the samples; the platform's audio
// device plays them while the source is active, drawing pitch × the device's rate of
// them per second (it resamples the stream), so a producer slower or faster than the
// device stays in step on average.
class AudioSource : public Component {
public:
    float GetPitch() const { return m_pitch.load(); }
    void SetPitch(float pitch) { m_pitch = pitch; }

    // Set before the source is enabled; it is not owned.
    void SetFilter(AudioFilter* filter) { m_filter = filter; }
    AudioFilter* GetFilter() const { return m_filter; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::atomic<float> m_pitch{1.0f};
    AudioFilter* m_filter = nullptr;
};

} // namespace Oak

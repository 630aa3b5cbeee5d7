#pragma once

#include "engine/AudioDevice.h"

#include <algorithm>
#include <vector>

namespace Oak {

// A sound output that plays nothing: sources attach to it and are never asked for samples.
class SilentAudioDevice final : public AudioDevice {
public:
    static constexpr int SAMPLE_RATE = 48000;

    int SampleRate() const override { return SAMPLE_RATE; }
    int Channels() const override { return 2; }
    void Attach(AudioSource& source) override { m_sources.push_back(&source); }
    void Detach(AudioSource& source) override { std::erase(m_sources, &source); }

    bool IsAttached(const AudioSource& source) const { return std::find(m_sources.begin(), m_sources.end(), &source) != m_sources.end(); }

private:
    std::vector<AudioSource*> m_sources;
};

} // namespace Oak

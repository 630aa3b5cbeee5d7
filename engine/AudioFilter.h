#pragma once

#include <span>

namespace Oak {

// Produces the samples of an audio source, on the audio thread: fills `data`, float
// samples interleaved for `channels` channels, in place. Whatever it leaves untouched
// plays as it was handed over (silence).
class AudioFilter {
public:
    virtual ~AudioFilter() = default;
    virtual void OnAudioFilterRead(std::span<float> data, int channels) = 0;
};

} // namespace Oak

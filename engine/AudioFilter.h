#pragma once

#include <span>

namespace Oak {

// Produces the samples of an audio source, on the audio thread: fills `data`, float
// samples interleaved for `channels` channels, in place, and says whether it did; a
// block it cannot fill it leaves as it was handed over (silence).
class AudioFilter {
public:
    virtual ~AudioFilter() = default;
    virtual bool OnAudioFilterRead(std::span<float> data, int channels) = 0;
};

} // namespace Oak

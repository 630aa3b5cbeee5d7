#pragma once

namespace Oak {

class AudioSource;

// The platform's sound output: plays the attached sources mixed together, at its own
// sample rate, asking their filters for blocks on its own thread.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;

    // Main thread. After Detach returns, the source's filter is not called again.
    virtual void Attach(AudioSource& source) = 0;
    virtual void Detach(AudioSource& source) = 0;
};

} // namespace Oak

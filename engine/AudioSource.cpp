#include "engine/AudioSource.h"

#include "engine/Engine.h"

namespace Oak {

void AudioSource::SetFilter(AudioFilter* filter)
{
    std::lock_guard lock(m_filterMutex);
    m_filter = filter;
}

bool AudioSource::Read(std::span<float> data, int channels)
{
    std::lock_guard lock(m_filterMutex);
    return m_filter && m_filter->OnAudioFilterRead(data, channels);
}

void AudioSource::OnEnable()
{
    Engine::Current().GetBackend().GetAudio().Attach(*this);
}

void AudioSource::OnDisable()
{
    // Once this returns the audio thread no longer reads this source.
    Engine::Current().GetBackend().GetAudio().Detach(*this);
}

} // namespace Oak

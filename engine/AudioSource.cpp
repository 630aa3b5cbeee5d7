#include "engine/AudioSource.h"

#include "engine/Engine.h"

namespace Oak {

void AudioSource::OnEnable()
{
    Engine::Current().GetBackend().GetAudio().Attach(*this);
}

void AudioSource::OnDisable()
{
    // Once this returns the audio thread no longer calls into the filter.
    Engine::Current().GetBackend().GetAudio().Detach(*this);
}

} // namespace Oak

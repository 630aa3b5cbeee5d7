/*
 * A ring buffer carries sound from the main thread to the audio thread, with m_feedMutex guarding
 * its head and count on both sides. ReceiveAudioSamples adds at the tail through Append, and
 * OnAudioFilterRead takes whole blocks from the head as floats. Awake attaches this filter to the
 * audio source and OnDestroy detaches it.
 */
#include "libretro/Speaker.h"

#include "engine/GameObject.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"

#include <cmath>

namespace Libretro {

namespace {

bool MuteSetting()
{
    return LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingMuteAudio) > 0;
}

} // namespace

// The rate ratio is scaled by how much faster than its own frame rate the core is run: 44100 Hz at
// 50 fps on a 48000 Hz device gives 0.91875 * 1.2 = 1.1025.
float Speaker::ExpectedPitch(double sampleRate, double fps, int deviceRate)
{
    // The negated comparison refuses NaN as well as zero and negative rates.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || deviceRate <= 0) {
        return 1.0f;
    }
    // A core that gives no frame rate is taken at the loop's: one core frame a step.
    double frameRate = fps > 0.0 && std::isfinite(fps) ? fps : 60.0;
    auto pitch = static_cast<float>(sampleRate / deviceRate * (60.0 / frameRate));
    return std::isfinite(pitch) && pitch > 0.0f ? pitch : 1.0f;
}

void Speaker::Awake()
{
    m_audioSource = GetComponent<Oak::AudioSource>();
    if (Oak::AudioSource* source = m_audioSource.Get()) {
        source->SetFilter(this);
    }
    // The listener hears only of later changes, so the starting value is read here.
    m_muteAudio = MuteSetting();
    if (EventManager* bus = EventManager::Instance()) {
        bus->StartListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &Speaker::OnSettingUpdated));
    }
}

void Speaker::OnDestroy()
{
    // After this the audio thread cannot be inside this speaker any more.
    if (Oak::AudioSource* source = m_audioSource.Get()) {
        source->SetFilter(nullptr);
    }
    if (EventManager* bus = EventManager::Instance()) {
        bus->StopListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &Speaker::OnSettingUpdated));
    }
}

void Speaker::OnSettingUpdated(std::int32_t setting)
{
    if (static_cast<LocalSettingType>(setting) == LocalSettingType::SettingMuteAudio) {
        m_muteAudio = MuteSetting();
    }
}

void Speaker::Recalibrate(float expectedPitch)
{
    if (Oak::AudioSource* source = m_audioSource.Get()) {
        source->SetPitch(expectedPitch);
    }
}

void Speaker::ReceiveAudioSamples(std::span<const AudioSample> samples)
{
    if (m_muteAudio) {
        return;
    }
    std::lock_guard lock(m_feedMutex);
    // With 8000 waiting, a batch of 200 would make 8200, so the 8000 go and only the 200 remain.
    if (static_cast<std::size_t>(m_count) + samples.size() >= m_bufferSize) {
        m_head = m_count = 0;
        ++m_overflows;
    }
    // The queue stays below its size after every delivery.
    if (samples.size() >= m_bufferSize) {
        samples = samples.last(m_bufferSize - 1);
    }
    Append(samples);
    // Counted after the trim, so the cut part of an oversized batch is left out.
    m_totalQueued += static_cast<std::int64_t>(samples.size());
}

void Speaker::Append(std::span<const AudioSample> samples)
{
    // The caller must hold the lock and have made room, since a full ring would overwrite its
    // oldest samples.
    for (const AudioSample& sample : samples) {
        m_feedBuffer[static_cast<std::size_t>((m_head + m_count) % m_bufferSize)] = sample;
        ++m_count;
    }
}

bool Speaker::OnAudioFilterRead(std::span<float> data, int channels)
{
    if (m_muteAudio || channels <= 0) {
        return false;
    }
    std::lock_guard lock(m_feedMutex);
    const auto frames = static_cast<std::int32_t>(data.size() / static_cast<std::size_t>(channels));
    // A short queue is left to grow: with 500 waiting and 512 wanted, the 500 stay for a later
    // block.
    if (m_count < frames) {
        return false;
    }
    for (std::int32_t i = 0; i < frames; ++i) {
        const AudioSample& sample = m_feedBuffer[static_cast<std::size_t>((m_head + i) % m_bufferSize)];
        if (channels == 1) {
            data[static_cast<std::size_t>(i)] = (sample.m_left * DIV_BY_INT16 + sample.m_right * DIV_BY_INT16) * 0.5f;
        } else {
            data[static_cast<std::size_t>(i) * channels] = sample.m_left * DIV_BY_INT16;
            data[static_cast<std::size_t>(i) * channels + 1] = sample.m_right * DIV_BY_INT16;
        }
    }
    m_head = (m_head + frames) % m_bufferSize;
    m_count -= frames;
    return true;
}

std::int32_t Speaker::QueuedSamples() const
{
    std::lock_guard lock(m_feedMutex);
    return m_count;
}

} // namespace Libretro

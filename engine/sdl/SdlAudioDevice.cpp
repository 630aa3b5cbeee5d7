/*
 * Mixes the attached sources into one stereo float stream on SDL's audio thread. Each callback
 * clears the output, tops up the sources' resamplers and adds in what they yield, provided enough
 * is waiting. The list of streams is shared with the threads that attach and detach, so a mutex
 * guards it for the length of a mix. The timing and starvation counts are atomics instead, so
 * reading them does not wait for a mix.
 */
#include "engine/sdl/SdlAudioDevice.h"

#include "engine/AudioSource.h"
#include "engine/OakUtils.h"

#include <algorithm>
#include <cmath>

namespace Oak {

SdlAudioDevice::SdlAudioDevice(int preferredRate)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        OakUtils::LogWarning(std::string("No sound: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = preferredRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = CHANNELS;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioDevice::Callback;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    // Only the rate may differ from the request. SDL converts format and channel count itself, so
    // Callback can rely on stereo floats.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (m_device == 0) {
        OakUtils::LogWarning(std::string("No sound: ") + SDL_GetError());
        return;
    }
    m_rate = got.freq;
    m_block.resize(static_cast<std::size_t>(BLOCK_FRAMES) * CHANNELS);
    // The device opens paused, so m_rate and m_block are set before the first callback can read
    // them.
    SDL_PauseAudioDevice(m_device, 0);
}

SdlAudioDevice::~SdlAudioDevice()
{
    // Closing ends the callbacks, so nothing is still reading from the resamplers freed next.
    if (m_device) {
        SDL_CloseAudioDevice(m_device);
    }
    for (Stream& stream : m_streams) {
        SDL_FreeAudioStream(stream.resampler);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Attach(AudioSource& source)
{
    std::lock_guard lock(m_mutex);
    // The new stream's pitch of 0 equals no playable pitch, so the first Fill builds its
    // resampler.
    m_streams.push_back({&source});
}

void SdlAudioDevice::Detach(AudioSource& source)
{
    std::lock_guard lock(m_mutex);
    for (Stream& stream : m_streams) {
        if (stream.source == &source) {
            SDL_FreeAudioStream(stream.resampler);
        }
    }
    std::erase_if(m_streams, [&source](const Stream& stream) { return stream.source == &source; });
}

void SDLCALL SdlAudioDevice::Callback(void* self, Uint8* bytes, int length)
{
    auto* device = static_cast<SdlAudioDevice*>(self);
    device->NoteAbsence();
    auto* output = reinterpret_cast<float*>(bytes);
    int frames = length / static_cast<int>(sizeof(float) * CHANNELS);
    std::fill_n(output, static_cast<std::size_t>(frames) * CHANNELS, 0.0f);
    device->Mix(output, frames);
    device->m_lastCallbackEnd = std::chrono::steady_clock::now();
}

void SdlAudioDevice::NoteAbsence()
{
    if (m_lastCallbackEnd == std::chrono::steady_clock::time_point{}) {
        return;
    }
    auto away = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_lastCallbackEnd).count();
    std::int64_t longest = m_longestAbsenceMicros.load();
    // A failed exchange reloads longest. If it held 20000, away is 30000 and TakeLongestAbsence
    // zeroes the value in between, the retry compares with 0 and still stores 30000.
    while (away > longest && !m_longestAbsenceMicros.compare_exchange_weak(longest, away)) {
    }
}

std::chrono::microseconds SdlAudioDevice::TakeLongestAbsence()
{
    return std::chrono::microseconds(m_longestAbsenceMicros.exchange(0));
}

void SdlAudioDevice::Mix(float* output, int frames)
{
    // Held to the end of the mix, so once Detach returns no callback is using that source.
    std::lock_guard lock(m_mutex);
    m_mixed.resize(static_cast<std::size_t>(frames) * CHANNELS);
    for (Stream& stream : m_streams) {
        if (Fill(stream, frames)) {
            Play(stream, output, frames);
        }
    }
}

bool SdlAudioDevice::Fill(Stream& stream, int frames)
{
    float pitch = stream.source->GetPitch();
    if (!(pitch > 0.0f) || !std::isfinite(pitch)) {
        return false;
    }
    if (pitch != stream.pitch) {
        Resample(stream, pitch);
    }
    if (!stream.resampler) {
        return false;
    }
    // Keep this callback's frames and the jitter buffer waiting, as far as the filter has
    // whole blocks to give.
    const int wanted = (frames + PRIME_FRAMES) * CHANNELS * static_cast<int>(sizeof(float));
    while (SDL_AudioStreamAvailable(stream.resampler) < wanted) {
        std::fill(m_block.begin(), m_block.end(), 0.0f);
        if (!stream.source->Read(m_block, CHANNELS)) {
            break;
        }
        SDL_AudioStreamPut(stream.resampler, m_block.data(), static_cast<int>(m_block.size() * sizeof(float)));
    }
    return true;
}

void SdlAudioDevice::Play(Stream& stream, float* output, int frames)
{
    const int frameBytes = CHANNELS * static_cast<int>(sizeof(float));
    int available = SDL_AudioStreamAvailable(stream.resampler) / frameBytes;
    if (!stream.playing) {
        // With 1024 frames asked for, a start takes 4096 + 1024 = 5120 waiting, which leaves the
        // full 4096 after this callback.
        stream.playing = available >= PRIME_FRAMES + frames;
        if (!stream.playing) {
            return;
        }
    }
    int got = SDL_AudioStreamGet(stream.resampler, m_mixed.data(), std::min(available, frames) * frameBytes);
    std::size_t samples = got > 0 ? static_cast<std::size_t>(got) / sizeof(float) : 0;
    for (std::size_t i = 0; i < samples; ++i) {
        output[i] += m_mixed[i];
    }
    // With 600 of 1024 frames available, 600 are played, 424 count as starved, and the source must
    // prime again.
    if (available < frames) {
        m_starvedFrames += frames - available;
        stream.playing = false;
    }
}

void SdlAudioDevice::Resample(Stream& stream, float pitch)
{
    SDL_FreeAudioStream(stream.resampler);
    // Far beyond any real rate, and well inside an int.
    constexpr double MAX_SOURCE_RATE = 1 << 24;
    // Pitch 1.5 on a 48000 Hz device declares the input as 72000 Hz, so it is used up 1.5 times as
    // fast.
    int sourceRate = static_cast<int>(std::clamp(std::round(static_cast<double>(pitch) * m_rate), 1.0, MAX_SOURCE_RATE));
    stream.resampler = SDL_NewAudioStream(AUDIO_F32SYS, CHANNELS, sourceRate, AUDIO_F32SYS, CHANNELS, m_rate);
    // Kept even when creation failed, so that Fill does not retry, and log, on every callback at
    // the same pitch.
    stream.pitch = pitch;
    if (!stream.resampler) {
        OakUtils::LogError(std::string("Sound cannot be resampled: ") + SDL_GetError());
    }
}

} // namespace Oak

/*
 * Attaches picture, sound and joypad handlers to a core it does not own and turns each frame run
 * into a pair of hashes. During a frame the handlers update m_picture and m_sound and read
 * m_script and m_frame; Run then stores the pair. The core must outlive the driver, because the
 * destructor detaches from it.
 */
#include "tests/libretro/CoreDriver.h"

#include <stdexcept>

namespace KestrelTest {

CoreDriver::CoreDriver(Libretro::Core& core) : m_core(core)
{
    m_core.VideoFrame.Attach(this, [this](std::span<const std::uint8_t> pixels) {
        m_lastPicture.assign(pixels.begin(), pixels.end());
        m_picture = Hash(pixels);
        ++m_pictures;
    });
    m_core.Audio.Attach(this, [this](std::span<const Libretro::AudioSample> samples) {
        // Hashing goes on from the previous value, so several batches in a frame chain into one
        // hash.
        m_sound = Hash({reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes()}, m_sound);
        m_soundFrames += samples.size();
    });
    m_core.JoypadButtonStateRequest.Attach(this, [this](Libretro::JoypadEvent query) {
        ++m_inputQueries;
        auto button = static_cast<unsigned>(query.m_button);
        // Without a script, as outside Run, every button is up. The shift binds before the mask:
        // word 0x0100 gives 1 for button 8.
        return m_script && button < 16 && ((*m_script)(m_frame, query.m_port) >> button & 1) != 0;
    });
}

CoreDriver::~CoreDriver()
{
    m_core.VideoFrame.Detach(this);
    m_core.Audio.Detach(this);
    m_core.JoypadButtonStateRequest.Detach(this);
}

std::vector<CoreDriver::Frame> CoreDriver::Run(int frames, const InputScript& script)
{
    std::vector<Frame> hashes;
    m_script = &script;
    m_frame = 0;
    for (int i = 0; i < frames; ++i) {
        // Only the sound starts afresh; a frame without a new picture repeats the last picture's
        // hash.
        m_sound = 0;
        m_core.Run();
        hashes.push_back({m_picture, m_sound});
        ++m_frame;
    }
    m_script = nullptr;
    return hashes;
}

std::vector<std::uint8_t> CoreDriver::Save()
{
    std::vector<std::uint8_t> state(static_cast<std::size_t>(m_core.GetSerializationSize()));
    // A size of 0 means there is no state to save.
    if (state.empty() || !m_core.Serialize(state)) {
        throw std::runtime_error("the core did not save its state");
    }
    return state;
}

void CoreDriver::Load(const std::vector<std::uint8_t>& state)
{
    if (!m_core.Unserialize(state)) {
        throw std::runtime_error("the core did not restore its state");
    }
}

std::uint64_t CoreDriver::Hash(std::span<const std::uint8_t> bytes, std::uint64_t hash)
{
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

CoreDriver::InputScript CoreDriver::RandomScript(std::uint32_t seed)
{
    return [seed](int frame, int port) {
        // A new choice every 8 frames, from a hash of the seed, the period and the port.
        std::uint32_t x = seed * 2654435761u ^ static_cast<std::uint32_t>(frame / 8) * 40503u ^ static_cast<std::uint32_t>(port) * 977u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        // Twelve bits are kept, so buttons 12 to 15 are never held.
        return static_cast<std::uint16_t>(x & 0x0FFF);
    };
}

CoreDriver::InputScript CoreDriver::Hold(std::uint16_t input)
{
    return [input](int, int) { return input; };
}

} // namespace KestrelTest

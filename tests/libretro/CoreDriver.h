#pragma once

// Drives a loaded core for tests and benchmarks: answers its joypad queries from an
// input script and keeps a hash of each frame's picture and sound.
#include "libretro/Core.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace KestrelTest {

class CoreDriver {
public:
    // The input word (bit n = joypad button n) held on `port` at `frame`, counted from
    // the start of each Run.
    using InputScript = std::function<std::uint16_t(int frame, int port)>;

    struct Frame {
        // The latest picture delivered by the end of the frame.
        std::uint64_t picture = 0;
        // The sound delivered during the frame.
        std::uint64_t sound = 0;
        bool operator==(const Frame&) const = default;
    };

    explicit CoreDriver(Libretro::Core& core);
    CoreDriver(const CoreDriver&) = delete;
    CoreDriver& operator=(const CoreDriver&) = delete;
    ~CoreDriver();

    std::vector<Frame> Run(int frames, const InputScript& script);

    std::vector<std::uint8_t> Save();
    void Load(const std::vector<std::uint8_t>& state);

    int PicturesDelivered() const { return m_pictures; }
    std::size_t SoundFramesDelivered() const { return m_soundFrames; }
    int InputQueries() const { return m_inputQueries; }
    std::span<const std::uint8_t> LastPicture() const { return m_lastPicture; }

    static std::uint64_t Hash(std::span<const std::uint8_t> bytes, std::uint64_t hash = 14695981039346656037ull);
    // A script that holds a pseudo-random set of directions and buttons, changing every
    // few frames, the same for the same seed.
    static InputScript RandomScript(std::uint32_t seed);
    static InputScript Hold(std::uint16_t input);

private:
    Libretro::Core& m_core;
    const InputScript* m_script = nullptr;
    int m_frame = 0;
    std::uint64_t m_picture = 0;
    std::uint64_t m_sound = 0;
    std::vector<std::uint8_t> m_lastPicture;
    int m_pictures = 0;
    std::size_t m_soundFrames = 0;
    int m_inputQueries = 0;
};

} // namespace KestrelTest

#pragma once

// The demo game's sound: a short square-wave tone for each catch and hit, panned to the
// player's side. Integer samples only, and its state travels with the saved game so that
// a restored game sounds the same.
#include "cores/demo/ByteReader.h"
#include "cores/demo/DemoGame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Demo {

class DemoSound {
public:
    static constexpr int SAMPLE_RATE = 48000;
    static constexpr int FRAMES_PER_SECOND = 60;
    static constexpr int SAMPLES_PER_FRAME = SAMPLE_RATE / FRAMES_PER_SECOND;

    // A newer tone replaces the one playing.
    void Start(const DemoGame::Event& event);
    // Fills one video frame's sound: SAMPLES_PER_FRAME interleaved left, right pairs.
    void Render(std::span<std::int16_t> interleaved);

    void Write(std::vector<std::uint8_t>& bytes) const;
    static std::optional<DemoSound> Read(ByteReader& in);

private:
    std::uint32_t m_length = 0;
    std::uint32_t m_remaining = 0;
    std::uint16_t m_period = 0;
    std::uint32_t m_phase = 0;
    std::uint8_t m_player = 0;
};

} // namespace Demo

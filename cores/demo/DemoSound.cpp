/*
 * Makes one fading square wave at a time from a few counters. Start sets them for an event, Render
 * uses them up over as many calls as the tone lasts, and Write and Read carry them through a saved
 * state in the same field order. A tone cut by a save therefore goes on from the same sample.
 */
#include "cores/demo/DemoSound.h"

#include "cores/demo/ByteWriter.h"

namespace Demo {

namespace {

constexpr std::int32_t AMPLITUDE = 6000;
// Periods in samples: a high tone per player for a catch, a low one for a hit.
constexpr std::uint16_t CATCH_PERIOD = 40;
constexpr std::uint16_t CATCH_PERIOD_STEP = 6;
constexpr std::uint16_t HIT_PERIOD = 160;
// 4800 samples, or six video frames; a hit's 9600 last twelve.
constexpr std::uint32_t CATCH_LENGTH = DemoSound::SAMPLE_RATE / 10;
constexpr std::uint32_t HIT_LENGTH = DemoSound::SAMPLE_RATE / 5;
constexpr std::uint16_t MAX_PERIOD = 1000;

} // namespace

void DemoSound::Start(const DemoGame::Event& event)
{
    bool caught = event.kind == DemoGame::EventKind::Catch;
    m_period = caught ? static_cast<std::uint16_t>(CATCH_PERIOD + CATCH_PERIOD_STEP * event.player) : HIT_PERIOD;
    m_length = caught ? CATCH_LENGTH : HIT_LENGTH;
    m_remaining = m_length;
    m_phase = 0;
    m_player = event.player;
}

void DemoSound::Render(std::span<std::int16_t> interleaved)
{
    // Players on the left half of the field sound from the left.
    bool left = m_player % 2 == 0;
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        std::int32_t value = 0;
        if (m_remaining > 0) {
            // Fades in a straight line: with 2400 of 4800 samples left, 6000 becomes 3000. A
            // restored length can be any 32-bit value, hence the 64-bit product.
            std::int32_t level = static_cast<std::int32_t>(static_cast<std::int64_t>(AMPLITUDE) * m_remaining / m_length);
            value = (m_phase % m_period) < m_period / 2u ? level : -level;
            ++m_phase;
            --m_remaining;
        }
        // The near side gets three quarters: 6000 splits into 4500 and 1500.
        std::int32_t near = value * 3 / 4;
        std::int32_t far = value / 4;
        interleaved[i] = static_cast<std::int16_t>(left ? near : far);
        interleaved[i + 1] = static_cast<std::int16_t>(left ? far : near);
    }
}

void DemoSound::Write(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter out(bytes);
    out.U32(m_length);
    out.U32(m_remaining);
    out.U16(m_period);
    out.U32(m_phase);
    out.U8(m_player);
}

std::optional<DemoSound> DemoSound::Read(ByteReader& in)
{
    DemoSound sound;
    sound.m_length = in.U32();
    sound.m_remaining = in.U32();
    sound.m_period = in.U16();
    sound.m_phase = in.U32();
    sound.m_player = in.U8();
    bool playing = sound.m_remaining > 0;
    // Render divides by the length and the period, so a playing tone needs both above zero. An
    // idle sound may have a period of 0, as one never started does.
    if (!in.Ok() || sound.m_remaining > sound.m_length || sound.m_player >= DemoGame::PLAYERS ||
        (playing && (sound.m_period < 2 || sound.m_period > MAX_PERIOD))) {
        return std::nullopt;
    }
    return sound;
}

} // namespace Demo

#pragma once

// The demo game's only source of chance: a 32-bit xorshift generator, seeded from bytes
// with FNV-1a, so that the same file gives the same game on every machine.
#include <cstddef>
#include <cstdint>
#include <span>

namespace Demo {

class DemoRandom {
public:
    static constexpr std::uint32_t FNV_OFFSET = 2166136261u;
    static constexpr std::uint32_t FNV_PRIME = 16777619u;

    static std::uint32_t Hash(std::span<const std::uint8_t> bytes, std::uint32_t hash = FNV_OFFSET)
    {
        for (std::uint8_t byte : bytes) {
            hash = (hash ^ byte) * FNV_PRIME;
        }
        return hash;
    }

    // A zero seed would stay zero for ever; it becomes a fixed one.
    explicit DemoRandom(std::uint32_t seed = 0) : m_state(seed ? seed : 0x9E3779B9u) {}

    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    // A whole number from 0 to bound - 1 (bound at least 1).
    std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

    std::uint32_t State() const { return m_state; }

private:
    std::uint32_t m_state;
};

} // namespace Demo

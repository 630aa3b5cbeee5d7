#pragma once

#include "cores/demo/DemoCoreLocation.h"
#include "libretro/Core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace KestrelTest {

// The input word of a port at a step.
using WordAt = std::function<std::uint16_t(std::int32_t step, std::uint8_t port)>;

inline std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

inline std::vector<std::uint8_t> StateOf(Libretro::Core& core)
{
    std::vector<std::uint8_t> state(static_cast<std::size_t>(core.GetSerializationSize()));
    EXPECT_TRUE(core.Serialize(state));
    return state;
}

inline std::uint64_t StateHash(Libretro::Core& core)
{
    return Fnv1a(StateOf(core));
}

// The demo game run by a bare loop: the core host alone, steps `from` to `to` (not
// included), its input questions answered from `words`, the stick from the directions
// as the game screen does. Starts from `state` when given. Returns the state at the end.
inline std::vector<std::uint8_t> BareLoop(const std::filesystem::path& rom, std::int32_t from, std::int32_t to, const WordAt& words,
                                          const std::optional<std::vector<std::uint8_t>>& state = std::nullopt)
{
    Libretro::LibretroDirs dirs;
    dirs.m_libRetroPath = KESTREL_DEMO_CORE_FILE;
    Libretro::Core core(dirs);
    core.Initialize();
    core.LoadGame(rom);
    EXPECT_TRUE(core.IsGameLoaded());
    if (state) {
        EXPECT_TRUE(core.Unserialize(*state));
    }
    std::int32_t step = from;
    auto held = [&](std::uint8_t port, std::uint32_t button) { return port < 4 && (words(step, port) >> button & 1) != 0; };
    core.JoypadButtonStateRequest.Attach(&core, [&](Libretro::JoypadEvent e) { return held(e.m_port, static_cast<std::uint32_t>(e.m_button)); });
    core.JoypadThumbStickStateRequest.Attach(&core, [&](Libretro::AnalogJoypadEvent e) {
        bool x = e.m_direction == Libretro::ThumbStickDirection::X;
        bool low = held(e.m_port, x ? 6 : 4);
        bool high = held(e.m_port, x ? 7 : 5);
        return low == high ? 0.0 : low ? -1.0 : 1.0;
    });
    for (; step < to; ++step) {
        core.Run();
    }
    return StateOf(core);
}

} // namespace KestrelTest

#pragma once

// The handler types of the core host's events.
#include "libretro/AnalogJoypadEvent.h"
#include "libretro/AudioSample.h"
#include "libretro/HandlerSlot.h"
#include "libretro/JoypadEvent.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Libretro {

// The frame's bytes as the core laid them out; valid until the handler returns.
using VideoFrameDelegate = void(std::span<const std::uint8_t> screenData);
// The batch's samples; valid until the handler returns.
using AudioDelegate = void(std::span<const AudioSample> samples);
using InputPollDelegate = void();
// True while the button is held.
using JoypadButtonStateRequestDelegate = bool(JoypadEvent joypadEvent);
// The axis position from -1 to 1.
using JoypadThumbStickStateRequestDelegate = double(AnalogJoypadEvent analogueJoypadEvent);
using MessageDelegate = void(std::string_view message, std::uint32_t frames);
using ShutdownRequestDelegate = bool();
using ReinitializeDelegate = void();

} // namespace Libretro

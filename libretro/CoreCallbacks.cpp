// The host's answers to its core: the environment callback and the video, audio and
// input callbacks.
#include "libretro/Core.h"

#include "engine/OakUtils.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <type_traits>

namespace Libretro {

namespace {

// The mask has one bit per device number: RETRO_DEVICE_JOYPAD is 1, so the value is 2.
constexpr std::uint64_t JOYPAD_CAPABILITY = std::uint64_t(1) << RETRO_DEVICE_JOYPAD;
// Maps an axis position of 1 to 32767 and of -1 to -32767, both within an int16.
constexpr double ANALOG_SCALE = 32767.0;

// Runs one callback for the core: no exception may unwind into the core's frames, so a
// failure is logged and the core gets `fallback`.
template <class Result, class Body>
Result Guarded(const char* callback, Result fallback, Body body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        OakUtils::LogError(std::string("The core's ") + callback + " callback failed: " + error.what());
    } catch (...) {
        OakUtils::LogError(std::string("The core's ") + callback + " callback failed");
    }
    return fallback;
}

// For callbacks that return nothing. The body is wrapped to return a dummy 0, so both forms share
// one set of catch clauses.
template <class Body>
void Guarded(const char* callback, Body body)
{
    Guarded(callback, 0, [&] { body(); return 0; });
}

// 0 stands for a format outside the enumeration, which SET_PIXEL_FORMAT can store;
// Core_VideoRefresh_Local then copies the last row at its full pitch.
std::size_t BytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::XRGB8888: return 4;
    case PixelFormat::RGB565:
    case PixelFormat::RGB555: return 2;
    }
    return 0;
}

// The handler's axis position as the int16 the core expects. Out-of-range answers keep
// their low 16 bits; ones no integer can hold become the nearest limit (NaN is 0).
std::int16_t AxisValue(double position)
{
    double scaled = position * ANALOG_SCALE;
    std::int32_t whole = 0;
    // Converting NaN or a value beyond the int32 range to an integer is undefined behaviour, so
    // those are sorted out before the cast. The cast drops the fraction: 0.5 scales to 16383.5 and
    // gives 16383.
    if (std::isnan(scaled)) {
        whole = 0;
    } else if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        whole = std::numeric_limits<std::int32_t>::max();
    } else if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        whole = std::numeric_limits<std::int32_t>::min();
    } else {
        whole = static_cast<std::int32_t>(scaled);
    }
    // Going through unsigned types keeps exactly the low 16 bits. A position of 1.5 gives 49150,
    // which reads as -16386 in an int16.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu));
}

// Reads the argument of an environment command. The type is not checked: each case must name the
// one its command passes, and Core_Environment_Local has already turned away null.
template <class T>
const T& In(void* data)
{
    return *static_cast<const T*>(data);
}

template <class T>
T& Out(void* data)
{
    return *static_cast<T*>(data);
}

} // namespace

// False tells the core that a command is not supported; it gets the same answer when no host can
// take the call and when the handling throws.
bool Core::Core_Environment(unsigned cmd, void* data)
{
    Core* core = CallbackTarget();
    return core && Guarded("environment", false, [&] { return core->Core_Environment_Local(cmd, data); });
}

void Core::Core_VideoRefresh(const void* data, unsigned width, unsigned height, std::size_t pitch)
{
    if (Core* core = CallbackTarget()) {
        Guarded("video refresh", [&] { core->Core_VideoRefresh_Local(data, width, height, pitch); });
    }
}

void Core::Core_AudioSample(std::int16_t left, std::int16_t right)
{
    if (Core* core = CallbackTarget()) {
        Guarded("audio sample", [&] { core->Core_AudioSample_Local(left, right); });
    }
}

std::size_t Core::Core_AudioSampleBatch(const std::int16_t* data, std::size_t frames)
{
    Core* core = CallbackTarget();
    // A batch nobody can take is still taken: the core never resends.
    return core ? Guarded("audio batch", frames, [&] { return core->Core_AudioSampleBatch_Local(data, frames); }) : frames;
}

void Core::Core_InputPoll()
{
    if (Core* core = CallbackTarget()) {
        Guarded("input poll", [&] { core->Core_InputPoll_Local(); });
    }
}

std::int16_t Core::Core_InputState(unsigned port, unsigned device, unsigned index, unsigned id)
{
    Core* core = CallbackTarget();
    return core ? Guarded("input state", std::int16_t(0),
                          [&] { return core->Core_InputState_Local(port, device, index, id); })
                : std::int16_t(0);
}

bool Core::Core_Environment_Local(unsigned cmd, void* data)
{
    // Every command the host answers passes data, except the shutdown request; a core
    // that passes none gets a refusal rather than a crash.
    if (!data && cmd != RETRO_ENVIRONMENT_SHUTDOWN) {
        return false;
    }
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_ROTATION:
        Screen.rotation = static_cast<std::int32_t>(In<unsigned>(data));
        return true;
    case RETRO_ENVIRONMENT_GET_OVERSCAN:
        // The sense is inverted: the core asks whether overscan should be shown, the screen stores
        // whether it is cropped.
        Out<bool>(data) = !Screen.CropOverscan;
        return true;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        // A null frame repeats the last one.
        Out<bool>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE: {
        // Without a handler the message would be lost, so the core is told that it was not taken.
        if (Message.IsEmpty()) {
            return false;
        }
        const auto& message = In<retro_message>(data);
        Message(message.msg ? message.msg : "", message.frames);
        return true;
    }
    case RETRO_ENVIRONMENT_SHUTDOWN:
        // An empty slot refuses the request without being called; otherwise the handler's answer
        // goes back to the core.
        return !ShutdownRequest.IsEmpty() && ShutdownRequest();
    case RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL:
        if (!Info) {
            return false;
        }
        Info->PerformanceLevel = static_cast<std::int32_t>(In<unsigned>(data));
        return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
        // The core receives a pointer into m_directories, not a copy, so that string must not be
        // changed while the core may still read it.
        Out<const char*>(data) = DirectoryText(m_directories.m_system);
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Every value is kept; the display copes with the ones it cannot show.
        Screen.PixelFormat = static_cast<PixelFormat>(In<std::int32_t>(data));
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        SetInputDescriptors(static_cast<const retro_input_descriptor*>(data));
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE:
        return GetVariable(static_cast<retro_variable*>(data));
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        SetVariables(static_cast<const retro_variable*>(data));
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        Out<bool>(data) = Variables.TakeUpdated();
        return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        if (!Info) {
            return false;
        }
        Info->SupportsNoGame = In<bool>(data);
        return true;
    case RETRO_ENVIRONMENT_GET_LIBRETRO_PATH:
        Out<const char*>(data) = DirectoryText(m_directories.m_libRetroPath);
        return true;
    case RETRO_ENVIRONMENT_GET_INPUT_DEVICE_CAPABILITIES:
        Out<std::uint64_t>(data) = JOYPAD_CAPABILITY;
        return true;
    case RETRO_ENVIRONMENT_GET_CORE_ASSETS_DIRECTORY:
        Out<const char*>(data) = DirectoryText(m_directories.m_coreAssets);
        return true;
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        Out<const char*>(data) = DirectoryText(m_directories.m_save);
        return true;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
        HandleAVInfo(In<retro_system_av_info>(data), true);
        return true;
    case RETRO_ENVIRONMENT_SET_GEOMETRY: {
        // Only the base size and the aspect ratio are taken over. Unlike SET_SYSTEM_AV_INFO, this
        // neither goes through HandleAVInfo nor touches the timing.
        const auto& geometry = In<retro_game_geometry>(data);
        Screen.Width = static_cast<std::int32_t>(geometry.base_width);
        Screen.Height = static_cast<std::int32_t>(geometry.base_height);
        Screen.aspect = geometry.aspect_ratio;
        return true;
    }
    case RETRO_ENVIRONMENT_GET_LANGUAGE:
        Out<unsigned>(data) = RETRO_LANGUAGE_ENGLISH;
        return true;
    default:
        // No hardware rendering, no log, performance or location interface, nothing
        // experimental or private.
        return false;
    }
}

// Null rather than an empty text tells the core that no such folder is set.
const char* Core::DirectoryText(const std::string& folder) const
{
    return OakUtils::IsNullOrEmpty(std::string_view(folder)) ? nullptr : folder.c_str();
}

// Set nodes never move, so the pointer stays good while other texts are added. An equal text finds
// its existing entry, so a core that asks for the same value every frame does not make the set
// grow.
const char* Core::NativeText(const std::string& text)
{
    return m_nativeTexts.insert(text).first->c_str();
}

// Each call replaces the whole list. The array must end with a record whose description is null;
// when two records share a key, the later one wins.
void Core::SetInputDescriptors(const retro_input_descriptor* descriptors)
{
    inputDescriptors.clear();
    for (const retro_input_descriptor* record = descriptors; record->description; ++record) {
        inputDescriptors[DescriptorKey(record->device, record->port, record->id, record->index)] = record->description;
    }
}

void Core::SetVariables(const retro_variable* declarations)
{
    std::vector<Variables::Declaration> parsed;
    // Only a record with both fields null ends the array. One with just a key or just a value is
    // skipped, and the records after it still count.
    for (const retro_variable* record = declarations; record->key || record->value; ++record) {
        if (record->key && record->value) {
            parsed.push_back({record->key, record->value});
        }
    }
    Variables = Variables::FromDeclarations(parsed);
}

bool Core::GetVariable(retro_variable* variable)
{
    if (!variable->key) {
        return false;
    }
    // The core keeps the pointer after this call, so the text goes into the host's own store
    // instead of pointing into Variables, which SetVariables can replace.
    variable->value = NativeText(Variables.Get(variable->key));
    return true;
}

void Core::Core_VideoRefresh_Local(const void* data, unsigned width, unsigned height, std::size_t pitch)
{
    if (VideoFrame.IsEmpty() || !m_renderEnabled) {
        return;
    }
    Screen.Width = static_cast<std::int32_t>(width);
    Screen.Height = static_cast<std::int32_t>(height);
    if (!data) {
        // The core repeats its previous frame; what is on screen stays.
        return;
    }
    // Handed on as the core laid it out, without a copy: whoever shows it copies it
    // once, and a frame nothing shows costs nothing. The last row ends at its last
    // pixel, since the core's buffer need not hold the padding after it.
    std::size_t size = 0;
    if (height > 0) {
        std::size_t rowBytes = BytesPerPixel(Screen.PixelFormat) * width;
        std::size_t lastRow = rowBytes > 0 && rowBytes < pitch ? rowBytes : pitch;
        size = static_cast<std::size_t>(height - 1) * pitch + lastRow;
    }
    Screen.DataPitch = static_cast<std::int32_t>(pitch);
    VideoFrame(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size));
}

void Core::Core_AudioSample_Local(std::int16_t left, std::int16_t right)
{
    if (Audio.IsEmpty() || !m_audioEnabled) {
        return;
    }
    // Cores that send sound this way do it hundreds of times a frame: no allocation.
    const AudioSample sample{left, right};
    Audio(std::span<const AudioSample>(&sample, 1));
}

std::size_t Core::Core_AudioSampleBatch_Local(const std::int16_t* data, std::size_t frames)
{
    if (Audio.IsEmpty() || !m_audioEnabled || (!data && frames > 0)) {
        return frames;
    }
    if (m_samples.size() != frames) {
        m_samples = std::vector<AudioSample>(frames);
    }
    // The core's frames are left and right sample pairs, laid out as AudioSample is.
    static_assert(sizeof(AudioSample) == 2 * sizeof(std::int16_t) && std::is_trivially_copyable_v<AudioSample>);
    if (frames > 0) {
        std::memcpy(static_cast<void*>(m_samples.data()), data, frames * sizeof(AudioSample));
    }
    Audio(std::span<const AudioSample>(m_samples));
    return frames;
}

void Core::Core_InputPoll_Local()
{
    InputPoll();
}

std::int16_t Core::Core_InputState_Local(unsigned port, unsigned device, unsigned index, unsigned id)
{
    // Only the low 8 bits of the port survive, so port 256 is asked for as port 0.
    auto port8 = static_cast<std::uint8_t>(port & 0xFFu);
    // For the analog device, index selects the stick and id the axis; for the joypad, id is the
    // button and index is ignored. Every other device number reads as 0, that is, as not pressed.
    if (device == RETRO_DEVICE_ANALOG) {
        if (JoypadThumbStickStateRequest.IsEmpty()) {
            return 0;
        }
        AnalogJoypadEvent query{port8, static_cast<ThumbStick>(index), static_cast<ThumbStickDirection>(id)};
        return AxisValue(JoypadThumbStickStateRequest(query));
    }
    if (device == RETRO_DEVICE_JOYPAD) {
        if (JoypadButtonStateRequest.IsEmpty()) {
            return 0;
        }
        return JoypadButtonStateRequest(JoypadEvent{port8, static_cast<JoypadButton>(id)}) ? 1 : 0;
    }
    return 0;
}

} // namespace Libretro

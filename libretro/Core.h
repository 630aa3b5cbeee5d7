#pragma once

// The host of one libretro core: binds its library, hands it the callbacks, loads a
// game, runs it frame by frame, saves and restores its state, and passes on what the
// core produces and asks through the handler slots below.
#include "libretro/CoreInfo.h"
#include "libretro/CoreLibrary.h"
#include "libretro/Delegates.h"
#include "libretro/Enumerations.h"
#include "libretro/LibretroDirs.h"
#include "libretro/Native.h"
#include "libretro/Screen.h"
#include "libretro/TimingInfo.h"
#include "libretro/Variables.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace Libretro {

class Core {
public:
    // The library is dirs.m_libRetroPath, or when that is empty the core named
    // Native::CORE_PATH as the core locator finds it. Nothing is opened yet.
    explicit Core(LibretroDirs dirs);
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    // Shuts the core down if it is still running.
    ~Core();

    // The most recently constructed host still alive, or null.
    static Core* Instance();

    void Initialize();
    bool IsInitialized() const { return initialized; }
    bool IsGameLoaded() const { return gameLoaded; }

    // A loaded game gets a joypad plugged into each of these ports, one per player slot.
    static constexpr std::uint32_t JOYPAD_PORTS = 4;

    // Never fails: a missing file, a load the core refuses or a game already loaded
    // leave IsGameLoaded() as it was.
    void LoadGame(const std::filesystem::path& filename);
    void LoadGame(std::span<const std::uint8_t> game);
    // Starts a core that can run without a game.
    void LoadGame();

    void Run();
    void ResetGame();
    void SetDevice(std::uint32_t port, DeviceType device);
    VideoRegion GetRegionOfLoadedGame();
    // 0 while no game is loaded.
    std::int32_t GetSerializationSize();
    // False without a game or for a buffer shorter than the state; the core's answer
    // otherwise. The bytes past the state are zeroed: equal states fill equal buffers.
    bool Serialize(std::span<std::uint8_t> buffer);
    // As Serialize, for a state that is only ever loaded again, never compared: the core
    // is not asked for its size (nestopia makes a whole save to answer), the buffer is
    // held against the size it gave last, and the bytes past the state stay as they were.
    bool SerializeOver(std::span<std::uint8_t> buffer);
    // False without a game or for a buffer shorter than the size the core gave last.
    bool Unserialize(std::span<const std::uint8_t> buffer);
    void ConfigureOutputCallbacks(bool renderEnabled, bool audioEnabled);
    void HandleAVInfo(const retro_system_av_info& info, bool reinitialize);
    std::string GetJoypadDescription(std::uint32_t port, JoypadButton button) const;
    std::string GetAnalogJoypadDescription(std::uint32_t port, ThumbStick thumbstick, ThumbStickDirection direction) const;
    void UnloadGame();
    void Shutdown();

    // The key under which a core's input description is kept: device, port, id and
    // index joined by ",", the device by its name when it has one.
    static std::string DescriptorKey(std::uint32_t device, std::uint32_t port, std::uint32_t id, std::uint32_t index);

    // The path of the library bound; it fails as Initialize would when none is found.
    const std::filesystem::path& LibraryPath();

    // What the callbacks handed to the core do, on the host they reach.
    bool Core_Environment_Local(unsigned cmd, void* data);
    void Core_VideoRefresh_Local(const void* data, unsigned width, unsigned height, std::size_t pitch);
    void Core_AudioSample_Local(std::int16_t left, std::int16_t right);
    std::size_t Core_AudioSampleBatch_Local(const std::int16_t* data, std::size_t frames);
    void Core_InputPoll_Local();
    std::int16_t Core_InputState_Local(unsigned port, unsigned device, unsigned index, unsigned id);

    Libretro::Screen Screen;
    TimingInfo Timing;
    // Absent until Initialize.
    std::optional<CoreInfo> Info;
    Libretro::Variables Variables;
    HandlerSlot<AudioDelegate> Audio;
    HandlerSlot<InputPollDelegate> InputPoll;
    HandlerSlot<MessageDelegate> Message;
    HandlerSlot<ShutdownRequestDelegate> ShutdownRequest;
    HandlerSlot<JoypadButtonStateRequestDelegate> JoypadButtonStateRequest;
    HandlerSlot<JoypadThumbStickStateRequestDelegate> JoypadThumbStickStateRequest;
    // The core's own frame buffer, rows as it laid them out (pitch in Screen.DataPitch,
    // the last row ending at its last pixel); valid only during the call.
    HandlerSlot<VideoFrameDelegate> VideoFrame;
    HandlerSlot<ReinitializeDelegate> Reinitialize;

private:
    class CallScope;

    // The callbacks handed to the core. Each reaches the host whose call into its core
    // is under way, or Instance() when none is; a host whose core does not hold its
    // callbacks (before Initialize, after Shutdown) drops the call. None lets an
    // exception through into the core.
    static bool Core_Environment(unsigned cmd, void* data);
    static void Core_VideoRefresh(const void* data, unsigned width, unsigned height, std::size_t pitch);
    static void Core_AudioSample(std::int16_t left, std::int16_t right);
    static std::size_t Core_AudioSampleBatch(const std::int16_t* data, std::size_t frames);
    static void Core_InputPoll();
    static std::int16_t Core_InputState(unsigned port, unsigned device, unsigned index, unsigned id);
    static Core* CallbackTarget();

    template <class Function, class... Args>
    auto Call(const char* name, Args... args);
    // As Call, for an entry point called every frame: it is looked up on its first call
    // only (failing then as Call would) and kept in `cached`.
    template <class Function, class... Args>
    auto CallCached(Function& cached, const char* name, Args... args);
    CoreLibrary& Library();
    void RequireGame(const char* message) const;
    void RequireLoadingMode(bool supported) const;
    void LoadPrepared(std::vector<std::uint8_t> data, const std::string& path);
    void CopyInfo(const retro_system_info& info);
    void HandOverCallbacks();
    void ReleaseLibraryClaim();
    const char* NativeText(const std::string& text);
    const char* DirectoryText(const std::string& folder) const;
    void SetInputDescriptors(const retro_input_descriptor* descriptors);
    void SetVariables(const retro_variable* declarations);
    bool GetVariable(retro_variable* variable);

    // Asks the core; the other one asks only when no answer is known.
    std::size_t StateSize();
    std::size_t KnownStateSize();

    LibretroDirs m_directories;
    bool initialized = false;
    bool gameLoaded = false;
    // The state size the core gave last for its loaded game, 0 until asked. A core may
    // not give a larger one later while the game stays loaded.
    std::size_t m_stateSize = 0;
    std::map<std::string, std::string> inputDescriptors;
    bool m_renderEnabled = true;
    bool m_audioEnabled = true;
    std::vector<AudioSample> m_samples;

    std::unique_ptr<CoreLibrary> m_library;
    // The entry points called every frame, null until first called.
    struct FrameEntries {
        decltype(&retro_run) run = nullptr;
        decltype(&retro_serialize_size) serializeSize = nullptr;
        decltype(&retro_serialize) serialize = nullptr;
        decltype(&retro_unserialize) unserialize = nullptr;
    };
    FrameEntries m_frameEntries;
    // Set while the core holds this host's callbacks: from handing them over until the
    // core is stopped.
    bool m_coreHoldsCallbacks = false;
    // The opened library this host has started; another host may not start it as well.
    void* m_claimedHandle = nullptr;
    // Texts handed to the core; kept for the host's life so that no pointer the core
    // still holds goes stale.
    std::set<std::string, std::less<>> m_nativeTexts;
};

} // namespace Libretro

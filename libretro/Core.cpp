/*
 * Drives a libretro core through its C entry points, which are looked up by name in a library
 * opened on first need. The order is Initialize, LoadGame, any number of Run and state calls,
 * UnloadGame, Shutdown; the flags initialized and gameLoaded guard the steps. Calls into the core
 * go through a CallScope, which records the host in a thread-local pointer so that the core's
 * plain C callbacks can find their way back to it. A process-wide set of library handles keeps two
 * hosts from starting the same opened library.
 */
#include "libretro/Core.h"

#include "engine/OakUtils.h"
#include "libretro/CoreError.h"
#include "libretro/CoreLocator.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

// Resolves a core entry point by its libretro.h name and calls it.
#define CALL_CORE(name, ...) Call<decltype(&name)>(#name __VA_OPT__(, ) __VA_ARGS__)
// Only looks the entry point up. The name supplies both the function type and the text searched
// for, so the two cannot drift apart.
#define CORE_ENTRY(name) Library().Entry<decltype(&name)>(#name)
#define CALL_FRAME_ENTRY(field, name, ...) CallCached(m_frameEntries.field, #name __VA_OPT__(, ) __VA_ARGS__)

namespace Libretro {

namespace {

Core* s_instance = nullptr;
// The host whose call into its core is under way on this thread.
thread_local Core* s_caller = nullptr;
// The opened libraries that a live host has started. A library has one set of globals,
// so a second host starting it would pull the first one's core from under it.
std::set<void*> s_startedLibraries;

const char* TextOrEmpty(const char* text)
{
    return text ? text : "";
}

std::vector<std::string> SplitExtensions(const char* extensions)
{
    std::vector<std::string> parts;
    std::string_view text = TextOrEmpty(extensions);
    std::size_t start = 0;
    // For "nes|fds" the bar is found at 3, which yields "nes" and moves start to 4; the rest,
    // "fds", is added after the loop. Null or empty text yields one empty entry, not an empty
    // list.
    for (std::size_t at = text.find('|'); at != std::string_view::npos; at = text.find('|', start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

bool IsFile(const std::filesystem::path& path)
{
    // The overload with an error code does not throw on a file system error, so a path that cannot
    // be examined counts as no file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

// Marks a call into the core, so that the callbacks it makes meanwhile reach this host.
class Core::CallScope {
public:
    // The previous caller is kept and put back, not cleared, so that a host called from within
    // another host's callback hands the thread back correctly. The destructor does this even when
    // the call throws.
    explicit CallScope(Core* core) : m_previous(std::exchange(s_caller, core)) {}
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    ~CallScope() { s_caller = m_previous; }

private:
    Core* m_previous;
};

template <class Function, class... Args>
auto Core::Call(const char* name, Args... args)
{
    Function entry = Library().Entry<Function>(name);
    CallScope scope(this);
    return entry(args...);
}

template <class Function, class... Args>
auto Core::CallCached(Function& cached, const char* name, Args... args)
{
    // The pointer belongs to m_library, which is kept once opened, so it stays usable across games
    // and after a Shutdown followed by Initialize.
    if (!cached) {
        cached = Library().Entry<Function>(name);
    }
    CallScope scope(this);
    return cached(args...);
}

Core::Core(LibretroDirs dirs) : m_directories(std::move(dirs))
{
    s_instance = this;
}

Core::~Core()
{
    // An exception leaving a destructor would end the program, so a failed stop is only logged.
    try {
        Shutdown();
    } catch (const std::exception& error) {
        OakUtils::LogError(std::string("Stopping the core failed: ") + error.what());
    }
    // Shutdown gives up the claim as its last step and skips it if an earlier step throws. Doing
    // it again here is harmless, because a released claim is null.
    ReleaseLibraryClaim();
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

Core* Core::Instance()
{
    return s_instance;
}

CoreLibrary& Core::Library()
{
    // Opening waits until an entry point or the path is asked for, so constructing a host cannot
    // fail for want of a library.
    if (!m_library) {
        std::filesystem::path path = m_directories.m_libRetroPath.empty()
                                         ? CoreLocator::Find(Native::CORE_PATH, m_directories.m_coreAssets)
                                         : std::filesystem::path(m_directories.m_libRetroPath);
        m_library = std::make_unique<CoreLibrary>(path);
    }
    return *m_library;
}

const std::filesystem::path& Core::LibraryPath()
{
    return Library().Path();
}

void Core::Initialize()
{
    if (initialized) {
        throw CoreError("This core has already been initialized.");
    }
    if (unsigned version = CALL_CORE(retro_api_version); version != RETRO_API_VERSION) {
        throw CoreError("This core is not compatible with CoreBridge (Version is not " + std::to_string(RETRO_API_VERSION) +
                        ").");
    }
    // Every entry point is found before the first one with an effect is called, so that
    // a missing one leaves the core untouched.
    auto getSystemInfo = CORE_ENTRY(retro_get_system_info);
    auto init = CORE_ENTRY(retro_init);
    CORE_ENTRY(retro_set_environment);
    CORE_ENTRY(retro_set_video_refresh);
    CORE_ENTRY(retro_set_audio_sample);
    CORE_ENTRY(retro_set_audio_sample_batch);
    CORE_ENTRY(retro_set_input_poll);
    CORE_ENTRY(retro_set_input_state);
    // The handle identifies the opened library in s_startedLibraries. The check comes before
    // HandOverCallbacks, which would otherwise replace the callbacks of the host already using
    // that library.
    void* handle = Library().Handle("retro_init");
    if (s_startedLibraries.contains(handle)) {
        throw CoreError("The core library " + Library().Path().string() + " is already in use by another host.");
    }

    retro_system_info info{};
    {
        CallScope scope(this);
        getSystemInfo(&info);
    }
    // Info has to exist before the callbacks are handed over: the environment commands for the
    // performance level and for running without a game write into it and are refused while it is
    // absent.
    CopyInfo(info);
    HandOverCallbacks();
    {
        CallScope scope(this);
        init();
    }
    // The claim and the flag are set only once retro_init has returned, so a failure before this
    // point leaves the host uninitialized and the library unclaimed.
    s_startedLibraries.insert(handle);
    m_claimedHandle = handle;
    initialized = true;
}

void Core::CopyInfo(const retro_system_info& info)
{
    CoreInfo copied;
    copied.Name = TextOrEmpty(info.library_name);
    copied.Version = TextOrEmpty(info.library_version);
    // The core states what it forbids and CoreInfo what is allowed, hence the negation.
    copied.AllowFrontendExtraction = !info.block_extract;
    copied.FileExtensions = SplitExtensions(info.valid_extensions);
    copied.RequiresFullGamePath = info.need_fullpath;
    Info = std::move(copied);
}

void Core::HandOverCallbacks()
{
    // Set before the first call because cores commonly issue environment commands from inside
    // retro_set_environment, and CallbackTarget drops calls to a host without this flag.
    m_coreHoldsCallbacks = true;
    CALL_CORE(retro_set_environment, &Core_Environment);
    CALL_CORE(retro_set_video_refresh, &Core_VideoRefresh);
    CALL_CORE(retro_set_audio_sample, &Core_AudioSample);
    CALL_CORE(retro_set_audio_sample_batch, &Core_AudioSampleBatch);
    CALL_CORE(retro_set_input_poll, &Core_InputPoll);
    CALL_CORE(retro_set_input_state, &Core_InputState);
}

void Core::LoadGame(const std::filesystem::path& filename)
{
    if (gameLoaded || !IsFile(filename)) {
        return;
    }
    if (!initialized) {
        OakUtils::LogWarning("A game cannot be loaded before the core is initialized");
        return;
    }
    std::vector<std::uint8_t> data;
    // Info is read only after the initialized check, as it is empty before Initialize. A core that
    // wants the full path opens the file itself, so it gets the path and no data.
    if (!Info->RequiresFullGamePath) {
        std::optional<std::vector<std::uint8_t>> read = ReadFile(filename);
        if (!read) {
            OakUtils::LogWarning("Cannot read the game file " + filename.string());
            return;
        }
        data = std::move(*read);
    }
    LoadPrepared(std::move(data), filename.string());
}

void Core::LoadGame(std::span<const std::uint8_t> game)
{
    if (gameLoaded) {
        throw CoreError("You need to unload the currently loaded game.");
    }
    // The order of the operands matters: initialized is tested first, so that Info is not
    // dereferenced while empty.
    RequireLoadingMode(initialized && !Info->RequiresFullGamePath);
    LoadPrepared(std::vector<std::uint8_t>(game.begin(), game.end()), std::string());
}

void Core::LoadGame()
{
    if (gameLoaded) {
        throw CoreError("You need to unload the currently loaded game.");
    }
    RequireLoadingMode(initialized && !Info->RequiresFullGamePath && Info->SupportsNoGame);
    LoadPrepared({}, std::string());
}

void Core::RequireLoadingMode(bool supported) const
{
    if (!supported) {
        throw CoreError("This core does not supported the specified loading mode.");
    }
}

void Core::LoadPrepared(std::vector<std::uint8_t> data, const std::string& path)
{
    auto load = CORE_ENTRY(retro_load_game);
    auto getAVInfo = CORE_ENTRY(retro_get_system_av_info);
    retro_game_info game{};
    // The path and data pointers refer to this method's parameters and are valid only until it
    // returns. A game loaded from memory, or none at all, has an empty path, not a null one.
    game.path = path.c_str();
    game.data = data.empty() ? nullptr : data.data();
    game.size = data.size();
    game.meta = "";
    bool loaded = false;
    {
        CallScope scope(this);
        loaded = load(&game);
    }
    // A refusal is not an exception: callers learn of it from IsGameLoaded(), which stays false.
    if (!loaded) {
        return;
    }
    retro_system_av_info info{};
    {
        CallScope scope(this);
        getAVInfo(&info);
    }
    HandleAVInfo(info, false);
    gameLoaded = true;
    // Forgets the size given for an earlier game, so that the next KnownStateSize asks the core
    // again.
    m_stateSize = 0;
    // As front ends do: some cores read no input from a port until a joypad is plugged in.
    for (std::uint32_t port = 0; port < JOYPAD_PORTS; ++port) {
        SetDevice(port, DeviceType::Joypad);
    }
}

void Core::RequireGame(const char* message) const
{
    if (!gameLoaded) {
        throw CoreError(message);
    }
}

void Core::Run()
{
    RequireGame("You cannot run a game if no game is loaded.");
    CALL_FRAME_ENTRY(run, retro_run);
}

void Core::ResetGame()
{
    RequireGame("You cannot reset a game if no game is loaded.");
    CALL_CORE(retro_reset);
}

void Core::SetDevice(std::uint32_t port, DeviceType device)
{
    CALL_CORE(retro_set_controller_port_device, port, static_cast<unsigned>(device));
}

VideoRegion Core::GetRegionOfLoadedGame()
{
    RequireGame("You cannot get the region of a game if no game is loaded.");
    return static_cast<VideoRegion>(CALL_CORE(retro_get_region));
}

std::int32_t Core::GetSerializationSize()
{
    // Cores are free to fall over when asked about a state they do not have.
    if (!gameLoaded) {
        return 0;
    }
    // Clamped before the cast, as a size above the int32 maximum would otherwise turn into a wrong
    // or negative number.
    return static_cast<std::int32_t>(std::min<std::size_t>(StateSize(), std::numeric_limits<std::int32_t>::max()));
}

std::size_t Core::StateSize()
{
    // Always asks the core and refreshes the remembered size, which SerializeOver and Unserialize
    // then compare against.
    m_stateSize = CALL_FRAME_ENTRY(serializeSize, retro_serialize_size);
    return m_stateSize;
}

bool Core::Serialize(std::span<std::uint8_t> buffer)
{
    if (!gameLoaded) {
        return false;
    }
    const std::size_t size = StateSize();
    // With a state of 100 bytes, a 90-byte buffer is refused without calling the core. A 128-byte
    // buffer is offered whole, and after success bytes 100 to 127 are zeroed.
    if (buffer.size() < size || !CALL_FRAME_ENTRY(serialize, retro_serialize, static_cast<void*>(buffer.data()), buffer.size())) {
        return false;
    }
    // A state may shrink as the game runs (nestopia's does after its first frames): a reused
    // buffer would keep an older, longer state's last bytes, and the clients of a room,
    // which compare hashes of whole buffers, would differ where their games do not.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(), std::uint8_t{0});
    return true;
}

bool Core::SerializeOver(std::span<std::uint8_t> buffer)
{
    if (!gameLoaded) {
        return false;
    }
    return buffer.size() >= KnownStateSize() && CALL_FRAME_ENTRY(serialize, retro_serialize, static_cast<void*>(buffer.data()), buffer.size());
}

std::size_t Core::KnownStateSize()
{
    return m_stateSize > 0 ? m_stateSize : StateSize();
}

bool Core::Unserialize(std::span<const std::uint8_t> buffer)
{
    // The game check comes first because KnownStateSize may have to call the core, which it must
    // not do without a game.
    if (!gameLoaded || buffer.size() < KnownStateSize()) {
        return false;
    }
    return CALL_FRAME_ENTRY(unserialize, retro_unserialize, static_cast<const void*>(buffer.data()), buffer.size());
}

void Core::ConfigureOutputCallbacks(bool renderEnabled, bool audioEnabled)
{
    m_renderEnabled = renderEnabled;
    m_audioEnabled = audioEnabled;
}

void Core::HandleAVInfo(const retro_system_av_info& info, bool reinitialize)
{
    Screen.Width = static_cast<std::int32_t>(info.geometry.base_width);
    Screen.Height = static_cast<std::int32_t>(info.geometry.base_height);
    Screen.MaxWidth = static_cast<std::int32_t>(info.geometry.max_width);
    Screen.MaxHeight = static_cast<std::int32_t>(info.geometry.max_height);
    Screen.aspect = info.geometry.aspect_ratio;
    Timing.FPS = info.timing.fps;
    Timing.SampleRate = info.timing.sample_rate;
    // Handlers run after the fields are filled, so they read the new values. LoadPrepared passes
    // false; the core's own request to change its AV info passes true.
    if (reinitialize) {
        Reinitialize();
    }
}

std::string Core::DescriptorKey(std::uint32_t device, std::uint32_t port, std::uint32_t id, std::uint32_t index)
{
    static constexpr const char* DEVICE_NAMES[] = {"None", "Joypad", "Mouse", "Keyboard", "Lightgun", "AnalogJoypad", "Pointer"};
    // Device 1, port 0, id 8, index 0 gives "Joypad,0,8,0"; a device number past the table keeps
    // its digits, as in "9,0,8,0". SetInputDescriptors stores under the same keys, so both sides
    // must change together.
    std::string deviceText = device < std::size(DEVICE_NAMES) ? DEVICE_NAMES[device] : std::to_string(device);
    return deviceText + "," + std::to_string(port) + "," + std::to_string(id) + "," + std::to_string(index);
}

std::string Core::GetJoypadDescription(std::uint32_t port, JoypadButton button) const
{
    auto found = inputDescriptors.find(DescriptorKey(RETRO_DEVICE_JOYPAD, port, static_cast<std::uint32_t>(button), 0));
    return found != inputDescriptors.end() ? found->second : std::string();
}

std::string Core::GetAnalogJoypadDescription(std::uint32_t port, ThumbStick thumbstick, ThumbStickDirection direction) const
{
    // For a stick, the axis is the id and the stick is the index, the same reading
    // Core_InputState_Local uses.
    auto found = inputDescriptors.find(DescriptorKey(RETRO_DEVICE_ANALOG, port, static_cast<std::uint32_t>(direction),
                                                     static_cast<std::uint32_t>(thumbstick)));
    return found != inputDescriptors.end() ? found->second : std::string();
}

void Core::UnloadGame()
{
    RequireGame("You cannot unload a game if no game is loaded.");
    CALL_CORE(retro_unload_game);
    gameLoaded = false;
}

void Core::Shutdown()
{
    if (!initialized) {
        return;
    }
    if (gameLoaded) {
        UnloadGame();
    }
    // The game is unloaded before this. The callbacks flag is lowered only afterwards, so that
    // what the core reports while stopping still reaches this host.
    CALL_CORE(retro_deinit);
    m_coreHoldsCallbacks = false;
    initialized = false;
    ReleaseLibraryClaim();
}

void Core::ReleaseLibraryClaim()
{
    if (m_claimedHandle) {
        // The member is nulled as the handle is erased, so a second release cannot remove a claim
        // that another host has made since.
        s_startedLibraries.erase(std::exchange(m_claimedHandle, nullptr));
    }
}

Core* Core::CallbackTarget()
{
    // The host calling on this thread wins over the newest one, which matters when several hosts
    // are alive. A callback made outside such a call, for instance from a thread of the core's
    // own, falls back to s_instance.
    Core* target = s_caller ? s_caller : s_instance;
    return target && target->m_coreHoldsCallbacks ? target : nullptr;
}

} // namespace Libretro

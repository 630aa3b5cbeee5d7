/*
 * Opens a libretro core with dlopen and drives it with the smallest set of callbacks. The
 * constructor copies the library, hands over the callbacks, initialises the core, loads the game
 * and keeps the entry points used later. The callbacks are plain functions with no object behind
 * them, so the option values live in one map for the whole file, which all instances share.
 */
#include "bench/libretro/BareCore.h"

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace KestrelBench {

namespace {

// The core sees the same configuration as under the host: the pixel format accepted,
// the system and save folders named, overscan shown, frame repeats allowed, and each
// option at its first choice. Everything else is declined.
std::map<std::string, std::string> s_options;

void DeclareOptions(const retro_variable* declarations)
{
    // The array carries no length; an entry with a null key ends it.
    for (const retro_variable* option = declarations; option->key; ++option) {
        std::string_view value = option->value ? option->value : "";
        // "Region; Auto|NTSC|PAL" leaves "Auto|NTSC|PAL" after the separator and stores "Auto". A
        // single choice is taken whole, and a text without "; " stores an empty value.
        std::size_t start = value.find("; ");
        std::string_view choices = start == std::string_view::npos ? "" : value.substr(start + 2);
        s_options[option->key] = std::string(choices.substr(0, choices.find('|')));
    }
}

bool Environment(unsigned command, void* data)
{
    if (!data) {
        return false;
    }
    switch (command) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        return true;
    case RETRO_ENVIRONMENT_GET_OVERSCAN:
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = false;
        return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        *static_cast<const char**>(data) = "/tmp";
        return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        DeclareOptions(static_cast<const retro_variable*>(data));
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* variable = static_cast<retro_variable*>(data);
        auto found = s_options.find(variable->key ? variable->key : "");
        // The core gets a pointer into the map's own string, good until that option is declared
        // again. An undeclared option reads as empty text, not null.
        variable->value = found != s_options.end() ? found->second.c_str() : "";
        return true;
    }
    default:
        return false;
    }
}

void Video(const void*, unsigned, unsigned, std::size_t) {}
void Sample(std::int16_t, std::int16_t) {}
std::size_t Batch(const std::int16_t*, std::size_t frames)
{
    // Reports all frames as taken, so the core has no remainder to send again.
    return frames;
}
void Poll() {}
std::int16_t Input(unsigned, unsigned, unsigned, unsigned)
{
    return 0;
}

} // namespace

// The caller names the symbol twice, as a type and as text, and nothing checks that the two agree.
// Keep them the same, or the call goes through the wrong signature.
template <class Function>
Function BareCore::Entry(const char* name)
{
    void* symbol = ::dlsym(m_handle, name);
    if (!symbol) {
        throw std::runtime_error(std::string("no entry point ") + name);
    }
    return reinterpret_cast<Function>(symbol);
}

BareCore::BareCore(const std::filesystem::path& library, const std::filesystem::path& privateFolder,
                   const std::vector<std::uint8_t>& game)
{
    std::filesystem::path copy = privateFolder / library.filename();
    std::filesystem::copy_file(library, copy, std::filesystem::copy_options::overwrite_existing);
    // Kept mapped after dlclose, as the host keeps its cores.
    m_handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        throw std::runtime_error("cannot open " + copy.string());
    }
    // The environment callback goes in first, because a core may use it at once and again inside
    // retro_init.
    Entry<decltype(&retro_set_environment)>("retro_set_environment")(&Environment);
    Entry<decltype(&retro_set_video_refresh)>("retro_set_video_refresh")(&Video);
    Entry<decltype(&retro_set_audio_sample)>("retro_set_audio_sample")(&Sample);
    Entry<decltype(&retro_set_audio_sample_batch)>("retro_set_audio_sample_batch")(&Batch);
    Entry<decltype(&retro_set_input_poll)>("retro_set_input_poll")(&Poll);
    Entry<decltype(&retro_set_input_state)>("retro_set_input_state")(&Input);
    Entry<decltype(&retro_init)>("retro_init")();
    std::filesystem::path file = privateFolder / "game.bin";
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the core is given its path.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
    retro_game_info info{file.c_str(), game.data(), game.size(), ""};
    if (!Entry<decltype(&retro_load_game)>("retro_load_game")(&info)) {
        throw std::runtime_error("the bare core refused the game");
    }
    Entry<decltype(&retro_set_controller_port_device)>("retro_set_controller_port_device")(0, RETRO_DEVICE_JOYPAD);
    // Looked up once here, so that no symbol search adds to the time of a measured frame.
    m_run = Entry<decltype(&retro_run)>("retro_run");
    m_serializeSize = Entry<decltype(&retro_serialize_size)>("retro_serialize_size");
    m_serialize = Entry<decltype(&retro_serialize)>("retro_serialize");
    m_unserialize = Entry<decltype(&retro_unserialize)>("retro_unserialize");
}

BareCore::~BareCore()
{
    // Undoes the constructor backwards: game, core, library. The handle must close last, since
    // both lookups go through it.
    Entry<decltype(&retro_unload_game)>("retro_unload_game")();
    Entry<decltype(&retro_deinit)>("retro_deinit")();
    ::dlclose(m_handle);
}

} // namespace KestrelBench

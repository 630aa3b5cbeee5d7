// The libretro entry points of kestrel_demo_libretro, each handing on to the one
// DemoCore of the library.
#include "cores/demo/DemoCore.h"

#include <libretro-common/libretro.h>

namespace {

Demo::DemoCore s_core;

} // namespace

RETRO_API unsigned retro_api_version(void)
{
    return RETRO_API_VERSION;
}

RETRO_API void retro_get_system_info(retro_system_info* info)
{
    info->library_name = "Kestrel Demo";
    info->library_version = "1.0";
    // Any file seeds a game; these are only what a file picker would offer.
    info->valid_extensions = "bin|rom|zip|7z|kdemo";
    info->need_fullpath = false;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info)
{
    info->geometry.base_width = Demo::DemoRenderer::WIDTH;
    info->geometry.base_height = Demo::DemoRenderer::HEIGHT;
    info->geometry.max_width = Demo::DemoRenderer::WIDTH;
    info->geometry.max_height = Demo::DemoRenderer::HEIGHT;
    // Square pixels.
    info->geometry.aspect_ratio = 0.0f;
    info->timing.fps = Demo::DemoSound::FRAMES_PER_SECOND;
    info->timing.sample_rate = Demo::DemoSound::SAMPLE_RATE;
}

RETRO_API void retro_set_environment(retro_environment_t environment)
{
    s_core.SetEnvironment(environment);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t video)
{
    s_core.SetVideoRefresh(video);
}

// The demo core sends its sound in batches only.
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}

RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t audio)
{
    s_core.SetAudioSampleBatch(audio);
}

RETRO_API void retro_set_input_poll(retro_input_poll_t poll)
{
    s_core.SetInputPoll(poll);
}

RETRO_API void retro_set_input_state(retro_input_state_t state)
{
    s_core.SetInputState(state);
}

RETRO_API void retro_init(void) {}

RETRO_API void retro_deinit(void)
{
    // Back to a core never started; the next start hands over its callbacks again.
    s_core = Demo::DemoCore();
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device)
{
    s_core.SetPortDevice(port, device);
}

RETRO_API void retro_reset(void)
{
    s_core.Reset();
}

RETRO_API void retro_run(void)
{
    s_core.Run();
}

RETRO_API size_t retro_serialize_size(void)
{
    return s_core.StateSize();
}

RETRO_API bool retro_serialize(void* data, size_t size)
{
    return s_core.Save(data, size);
}

RETRO_API bool retro_unserialize(const void* data, size_t size)
{
    return s_core.Restore(data, size);
}

RETRO_API void retro_cheat_reset(void) {}

RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* game)
{
    return s_core.Load(game);
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t)
{
    return false;
}

RETRO_API void retro_unload_game(void)
{
    s_core.Unload();
}

RETRO_API unsigned retro_get_region(void)
{
    return RETRO_REGION_NTSC;
}

RETRO_API void* retro_get_memory_data(unsigned)
{
    return nullptr;
}

RETRO_API size_t retro_get_memory_size(unsigned)
{
    return 0;
}

// A libretro core for the host's tests. It records which entry points were called,
// lets the test drive every callback the host handed it (probe_*), and, built with one
// of the PROBE_* definitions, misbehaves in one way:
//   PROBE_API_VERSION_2    reports API version 2
//   PROBE_REFUSE_LOAD      refuses every game
//   PROBE_ENVIRONMENT_SWEEP sends every environment command from inside retro_run
//   PROBE_NULL_FRAMES      sends only null frames
//   PROBE_EMPTY_AUDIO      sends audio batches of 0 frames
//   PROBE_NO_RUN           has no retro_run
#include <libretro-common/libretro.h>

#include <cstring>
#include <string>
#include <vector>

// C linkage keeps the names unmangled and default visibility keeps them exported, so that dlsym
// can find them by name.
#define PROBE_API extern "C" __attribute__((visibility("default")))

namespace {

// Everything the probe remembers, so that assigning a fresh Probe resets it completely.
struct Probe {
    std::string calls;
    retro_environment_t environment = nullptr;
    retro_video_refresh_t video = nullptr;
    retro_audio_sample_t sample = nullptr;
    retro_audio_sample_batch_t batch = nullptr;
    retro_input_poll_t poll = nullptr;
    retro_input_state_t input = nullptr;
    bool needFullPath = false;
    bool supportNoGame = false;
    std::size_t stateSize = 16;
    std::size_t lastStateLength = 0;
    std::string lastGamePath;
    std::vector<unsigned char> lastGameData;
    bool lastGameHadData = false;
    std::string lastGameMeta;
    // Flat pairs: the port, then the device, for each call.
    std::vector<unsigned> deviceCalls;
    // Answers of the environment sweep: per command, with zeroed data and with none.
    std::vector<unsigned> sweepCommands;
    // Filled in step with `sweepCommands`, so one index serves all three vectors.
    std::vector<bool> sweepAnswers;
    std::vector<bool> sweepAnswersWithoutData;
};

// One instance per loaded library. A test and a host that open the same path get the same library
// and therefore share this state.
Probe s_probe;

// Joins the names with single spaces in call order, for example "retro_init retro_run", so a test
// can compare the sequence as one string.
void Record(const char* entry)
{
    if (!s_probe.calls.empty()) {
        s_probe.calls += ' ';
    }
    s_probe.calls += entry;
}

#ifdef PROBE_ENVIRONMENT_SWEEP
// Asks each command twice, first with a buffer and then with null, and keeps both answers. It runs
// inside retro_run, when the host has already set its callbacks.
void SweepEnvironment()
{
    std::vector<unsigned> commands;
    for (unsigned command = 0; command <= 70; ++command) {
        commands.push_back(command);
    }
    // The same numbers with the experimental or private bit set are different commands to the
    // host, so both forms are sent besides the plain ones above.
    for (unsigned command : {14u, 27u, 40u, 47u, 52u, 66u}) {
        commands.push_back(command | RETRO_ENVIRONMENT_EXPERIMENTAL);
        commands.push_back(command | RETRO_ENVIRONMENT_PRIVATE);
    }
    // All bits set, to see how the host answers a number far outside the plain range.
    commands.push_back(0xFFFFFFFFu);
    for (unsigned command : commands) {
        // Zeroed and large enough for any record the host might write.
        alignas(16) unsigned char scratch[4096] = {};
        s_probe.sweepCommands.push_back(command);
        s_probe.sweepAnswers.push_back(s_probe.environment(command, scratch));
        s_probe.sweepAnswersWithoutData.push_back(s_probe.environment(command, nullptr));
    }
}
#endif

} // namespace

// What the test drives.
PROBE_API const char* probe_calls() { return s_probe.calls.c_str(); }
// Also forgets the host's callbacks and the probe_set_* choices. Call it before the host hands its
// callbacks over, since retro_run uses them without a check. Pointers returned earlier by the
// probe's string and data getters must not be used afterwards.
PROBE_API void probe_reset() { s_probe = Probe(); }
// Takes effect the next time the host calls retro_get_system_info.
PROBE_API void probe_set_need_fullpath(bool value) { s_probe.needFullPath = value; }
// Read within retro_set_environment, so it has to be set before the host makes that call.
PROBE_API void probe_set_support_no_game(bool value) { s_probe.supportNoGame = value; }
PROBE_API void probe_set_state_size(std::size_t size) { s_probe.stateSize = size; }
PROBE_API std::size_t probe_last_state_length() { return s_probe.lastStateLength; }
// The pointer refers to the probe's own string and lasts until the next load or reset; copy the
// text to keep it longer.
PROBE_API const char* probe_last_game_path() { return s_probe.lastGamePath.c_str(); }
PROBE_API const char* probe_last_game_meta() { return s_probe.lastGameMeta.c_str(); }
PROBE_API bool probe_last_game_had_data() { return s_probe.lastGameHadData; }
PROBE_API std::size_t probe_last_game_size() { return s_probe.lastGameData.size(); }
// Use together with probe_last_game_size(): for an empty game the pointer may be null.
PROBE_API const unsigned char* probe_last_game_data() { return s_probe.lastGameData.data(); }
// Two entries are stored per call, hence the half.
PROBE_API std::size_t probe_device_call_count() { return s_probe.deviceCalls.size() / 2; }
PROBE_API std::size_t probe_sweep_count() { return s_probe.sweepCommands.size(); }
// For this and the two answers below, `i` must be less than probe_sweep_count().
PROBE_API unsigned probe_sweep_command(std::size_t i) { return s_probe.sweepCommands[i]; }
PROBE_API bool probe_sweep_answer(std::size_t i) { return s_probe.sweepAnswers[i]; }
PROBE_API bool probe_sweep_answer_without_data(std::size_t i) { return s_probe.sweepAnswersWithoutData[i]; }

// False means either that the host refused the command or that no callback has been set yet.
PROBE_API bool probe_env(unsigned command, void* data)
{
    return s_probe.environment && s_probe.environment(command, data);
}
PROBE_API void probe_video(const void* data, unsigned width, unsigned height, std::size_t pitch)
{
    if (s_probe.video) {
        s_probe.video(data, width, height, pitch);
    }
}
PROBE_API void probe_audio_sample(std::int16_t left, std::int16_t right)
{
    if (s_probe.sample) {
        s_probe.sample(left, right);
    }
}
// `frames` counts left and right pairs, so `data` must hold twice as many values. The result is
// the host's own, or 0 without a callback.
PROBE_API std::size_t probe_audio_batch(const std::int16_t* data, std::size_t frames)
{
    return s_probe.batch ? s_probe.batch(data, frames) : 0;
}
PROBE_API void probe_poll()
{
    if (s_probe.poll) {
        s_probe.poll();
    }
}
PROBE_API std::int16_t probe_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    // -1 marks a missing callback, which a plain 0 for a button not held would hide.
    return s_probe.input ? s_probe.input(port, device, index, id) : std::int16_t(-1);
}

// The libretro entry points.
RETRO_API unsigned retro_api_version(void)
{
    Record("retro_api_version");
#ifdef PROBE_API_VERSION_2
    return 2;
#else
    return RETRO_API_VERSION;
#endif
}

// The strings are literals, so the host may keep the pointers as long as the library is loaded.
// `need_fullpath` is the one field a test can vary.
RETRO_API void retro_get_system_info(retro_system_info* info)
{
    Record("retro_get_system_info");
    info->library_name = "Probe";
    info->library_version = "0.1";
    info->valid_extensions = "zip|7z";
    info->need_fullpath = s_probe.needFullPath;
    info->block_extract = true;
}

RETRO_API void retro_set_environment(retro_environment_t environment)
{
    Record("retro_set_environment");
    s_probe.environment = environment;
    bool noGame = s_probe.supportNoGame;
    // Calls the host back at once, while it is still inside retro_set_environment. `noGame` is a
    // local, so the pointer is good only during this call.
    environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t video)
{
    Record("retro_set_video_refresh");
    s_probe.video = video;
}

RETRO_API void retro_set_audio_sample(retro_audio_sample_t sample)
{
    Record("retro_set_audio_sample");
    s_probe.sample = sample;
}

RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t batch)
{
    Record("retro_set_audio_sample_batch");
    s_probe.batch = batch;
}

RETRO_API void retro_set_input_poll(retro_input_poll_t poll)
{
    Record("retro_set_input_poll");
    s_probe.poll = poll;
}

RETRO_API void retro_set_input_state(retro_input_state_t input)
{
    Record("retro_set_input_state");
    s_probe.input = input;
}

// Changes nothing but the call record: the callbacks and settings stored earlier survive both init
// and deinit.
RETRO_API void retro_init(void) { Record("retro_init"); }
RETRO_API void retro_deinit(void) { Record("retro_deinit"); }

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device)
{
    Record("retro_set_controller_port_device");
    s_probe.deviceCalls.push_back(port);
    s_probe.deviceCalls.push_back(device);
}

RETRO_API void retro_reset(void) { Record("retro_reset"); }

#ifndef PROBE_NO_RUN
// Left out under PROBE_NO_RUN, so that looking up this symbol fails while the other entry points
// are still found.
RETRO_API void retro_run(void)
{
    Record("retro_run");
    // Used without a null check, unlike in the probe_* functions: the poll, video and batch
    // callbacks must be set before the first run.
    s_probe.poll();
#if defined(PROBE_ENVIRONMENT_SWEEP)
    SweepEnvironment();
#elif defined(PROBE_NULL_FRAMES)
    // In libretro a null picture means that the previous one is to be shown again; the size is
    // still passed.
    s_probe.video(nullptr, 320, 224, 320 * 4);
#else
    // Eight different values in two rows of four, so a swapped row or column shows up. The pitch
    // is 16 bytes, with no padding.
    static const std::uint32_t PIXELS[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    s_probe.video(PIXELS, 4, 2, sizeof(PIXELS[0]));
#endif
#ifdef PROBE_EMPTY_AUDIO
    static const std::int16_t SILENCE[2] = {};
    // The pointer is valid and only the count is zero, so this tests an empty batch and not a
    // missing buffer.
    s_probe.batch(SILENCE, 0);
#else
    static const std::int16_t SAMPLES[4] = {10, -10, 20, -20};
    // The count is in frames: four values make two stereo pairs.
    s_probe.batch(SAMPLES, 2);
#endif
}
#endif

RETRO_API size_t retro_serialize_size(void)
{
    Record("retro_serialize_size");
    return s_probe.stateSize;
}

RETRO_API bool retro_serialize(void* data, size_t size)
{
    Record("retro_serialize");
    // Keeps the length the host passed, so that a test can compare it with the size set through
    // probe_set_state_size().
    s_probe.lastStateLength = size;
    std::memset(data, 0xAB, s_probe.stateSize);
    return true;
}

// The state's contents are ignored and success is reported for any length; only the length is
// kept.
RETRO_API bool retro_unserialize(const void*, size_t size)
{
    Record("retro_unserialize");
    s_probe.lastStateLength = size;
    return true;
}

// The cheat calls leave no trace in the call record.
RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* game)
{
    Record("retro_load_game");
    // "(null)" lets a test tell a missing path or meta string from an empty one.
    s_probe.lastGamePath = game->path ? game->path : "(null)";
    s_probe.lastGameMeta = game->meta ? game->meta : "(null)";
    s_probe.lastGameHadData = game->data != nullptr;
    const auto* bytes = static_cast<const unsigned char*>(game->data);
    // Takes a copy, so the test can look at the bytes after the host has released its own. Without
    // data the range is empty and `size` is not used.
    s_probe.lastGameData.assign(bytes, bytes ? bytes + game->size : bytes);
#ifdef PROBE_REFUSE_LOAD
    // The details of the game were stored above, so a test can inspect them even after a refusal.
    return false;
#else
    return true;
#endif
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_get_system_av_info(retro_system_av_info* info)
{
    Record("retro_get_system_av_info");
    // Base size, largest size and aspect ratio. A ratio of 0 leaves the host to work it out from
    // the base size, here 320 / 240. The pictures sent by retro_run have other sizes than this.
    info->geometry = {320, 240, 640, 480, 0.0f};
    // Frames per second, then the sample rate. Neither is a round default, so a host that ignored
    // them would be noticed.
    info->timing = {59.5, 44100.0};
}

RETRO_API void retro_unload_game(void) { Record("retro_unload_game"); }
RETRO_API unsigned retro_get_region(void) { Record("retro_get_region"); return RETRO_REGION_PAL; }
// Null here and a size of 0 below agree: the probe offers no save or system memory.
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

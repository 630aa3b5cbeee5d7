#pragma once

// The demo core behind the libretro entry points: reads its options, loads a game file
// as the seed of a DemoGame, runs it one frame at a time with the four joypads, and
// saves it as a state of a fixed size padded with bytes derived from the game. A game
// file's own settings win over the frontend's options.
#include "cores/demo/DemoGame.h"
#include "cores/demo/DemoGameSettings.h"
#include "cores/demo/DemoRenderer.h"
#include "cores/demo/DemoSound.h"

#include <libretro-common/libretro.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Demo {

class DemoCore {
public:
    static constexpr const char* OPTION_PIXEL_FORMAT = "kestrel_demo_pixel_format";
    static constexpr const char* OPTION_ORIENTATION = "kestrel_demo_orientation";
    static constexpr const char* OPTION_HAZARD_SPEED = "kestrel_demo_hazard_speed";
    static constexpr const char* OPTION_STATE_SIZE = "kestrel_demo_state_size";
    static constexpr std::size_t KIB = 1024;
    static constexpr std::size_t DEFAULT_STATE_SIZE = 256 * KIB;
    static constexpr std::size_t MIN_STATE_KIB = 64;
    static constexpr std::size_t MAX_STATE_KIB = 1024;

    void SetEnvironment(retro_environment_t environment);
    void SetVideoRefresh(retro_video_refresh_t video) { m_video = video; }
    void SetAudioSampleBatch(retro_audio_sample_batch_t audio) { m_audio = audio; }
    void SetInputPoll(retro_input_poll_t poll) { m_poll = poll; }
    void SetInputState(retro_input_state_t state) { m_input = state; }
    void SetPortDevice(unsigned port, unsigned device);

    bool Load(const retro_game_info* game);
    void Unload();
    void Reset();
    void Run();

    std::size_t StateSize() const { return m_stateSize; }
    bool Save(void* data, std::size_t size) const;
    bool Restore(const void* data, std::size_t size);

private:
    // The game's own setting, else the frontend's option.
    std::optional<std::string> Option(const char* key) const;
    bool Environment(unsigned command, void* data) const;
    DemoGame::HazardSpeed ReadHazardSpeed() const;
    std::size_t ReadStateSize() const;
    std::array<std::uint8_t, DemoGame::PLAYERS> ReadInputs() const;
    void PlaySound();
    // The state without its padding, in a buffer kept from one save to the next.
    const std::vector<std::uint8_t>& StateBytes() const;
    static void FillPadding(std::uint8_t* padding, std::size_t size, std::uint32_t seed);

    retro_environment_t m_environment = nullptr;
    retro_video_refresh_t m_video = nullptr;
    retro_audio_sample_batch_t m_audio = nullptr;
    retro_input_poll_t m_poll = nullptr;
    retro_input_state_t m_input = nullptr;
    std::array<unsigned, DemoGame::PLAYERS> m_devices{RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD,
                                                      RETRO_DEVICE_JOYPAD};
    std::size_t m_stateSize = DEFAULT_STATE_SIZE;
    std::optional<DemoRenderer> m_renderer;
    std::optional<DemoGame> m_game;
    DemoSound m_sound;
    DemoGameSettings m_gameSettings;
    std::array<std::int16_t, 2 * DemoSound::SAMPLES_PER_FRAME> m_samples{};
    // Kept so that a step and a save allocate nothing once the game runs.
    std::vector<DemoGame::Event> m_events;
    mutable std::vector<std::uint8_t> m_stateBytes;
};

} // namespace Demo

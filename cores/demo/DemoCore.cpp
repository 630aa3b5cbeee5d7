/*
 * Runs the demo game behind the libretro callbacks. SetEnvironment announces the options, Load
 * builds the renderer, game and sound from the archive's bytes, and Run then takes one frame from
 * input through game step and sound events to picture and samples. Without a loaded game, Run and
 * Reset do nothing and Save and Restore return false. A saved state is the game and sound bytes
 * followed by padding derived from them, which Restore recomputes and compares before it replaces
 * anything.
 */
#include "cores/demo/DemoCore.h"

#include "cores/demo/ByteReader.h"

#include <cstring>
#include <span>

namespace Demo {

namespace {

// The second text is a description, a semicolon and the choices, the first being the default. The
// entry with a null key ends the list.
const retro_variable OPTIONS[] = {
    {DemoCore::OPTION_PIXEL_FORMAT, "Pixel format; xrgb8888|rgb565"},
    {DemoCore::OPTION_ORIENTATION, "Screen orientation; horizontal|vertical"},
    {DemoCore::OPTION_HAZARD_SPEED, "Hazard speed; normal|slow|fast"},
    {DemoCore::OPTION_STATE_SIZE, "Saved state size in KiB; 256|64|128|512|1024"},
    {nullptr, nullptr},
};

retro_input_descriptor Descriptor(unsigned port, unsigned id, const char* description)
{
    return {port, RETRO_DEVICE_JOYPAD, 0, id, description};
}

void DescribeInputs(retro_environment_t environment)
{
    // Static text, so the pointers stay valid after the call, when the vector that carried them is
    // gone.
    static const char* const NAMES[DemoGame::PLAYERS][5] = {
        {"P1 Up", "P1 Down", "P1 Left", "P1 Right", "P1 Dash"},
        {"P2 Up", "P2 Down", "P2 Left", "P2 Right", "P2 Dash"},
        {"P3 Up", "P3 Down", "P3 Left", "P3 Right", "P3 Dash"},
        {"P4 Up", "P4 Down", "P4 Left", "P4 Right", "P4 Dash"},
    };
    std::vector<retro_input_descriptor> descriptors;
    for (unsigned port = 0; port < DemoGame::PLAYERS; ++port) {
        descriptors.push_back(Descriptor(port, RETRO_DEVICE_ID_JOYPAD_UP, NAMES[port][0]));
        descriptors.push_back(Descriptor(port, RETRO_DEVICE_ID_JOYPAD_DOWN, NAMES[port][1]));
        descriptors.push_back(Descriptor(port, RETRO_DEVICE_ID_JOYPAD_LEFT, NAMES[port][2]));
        descriptors.push_back(Descriptor(port, RETRO_DEVICE_ID_JOYPAD_RIGHT, NAMES[port][3]));
        descriptors.push_back(Descriptor(port, RETRO_DEVICE_ID_JOYPAD_A, NAMES[port][4]));
    }
    descriptors.push_back({0, 0, 0, 0, nullptr});
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors.data());
}

} // namespace

bool DemoCore::Environment(unsigned command, void* data) const
{
    return m_environment && m_environment(command, data);
}

void DemoCore::SetEnvironment(retro_environment_t environment)
{
    m_environment = environment;
    Environment(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(OPTIONS));
}

std::optional<std::string> DemoCore::Option(const char* key) const
{
    // A setting in the loaded archive wins over the frontend's option, so clients that play the
    // same archive agree on it.
    if (std::optional<std::string> own = m_gameSettings.Get(key)) {
        return own;
    }
    retro_variable variable{key, nullptr};
    if (!Environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) || !variable.value) {
        return std::nullopt;
    }
    return std::string(variable.value);
}

DemoGame::HazardSpeed DemoCore::ReadHazardSpeed() const
{
    std::optional<std::string> value = Option(OPTION_HAZARD_SPEED);
    if (value == "slow") {
        return DemoGame::HazardSpeed::Slow;
    }
    if (value == "fast") {
        return DemoGame::HazardSpeed::Fast;
    }
    return DemoGame::HazardSpeed::Normal;
}

std::size_t DemoCore::ReadStateSize() const
{
    std::optional<std::string> value = Option(OPTION_STATE_SIZE);
    std::size_t kib = 0;
    for (char c : value.value_or("")) {
        // Giving up once the number has passed the maximum keeps a long run of digits from
        // overflowing. 512 builds up as 5, 51, 512.
        if (c < '0' || c > '9' || kib > MAX_STATE_KIB) {
            return DEFAULT_STATE_SIZE;
        }
        kib = kib * 10 + static_cast<std::size_t>(c - '0');
    }
    return kib >= MIN_STATE_KIB && kib <= MAX_STATE_KIB ? kib * KIB : DEFAULT_STATE_SIZE;
}

void DemoCore::SetPortDevice(unsigned port, unsigned device)
{
    if (port < m_devices.size()) {
        m_devices[port] = device;
    }
}

bool DemoCore::Load(const retro_game_info* game)
{
    if (!game || (!game->data && game->size > 0)) {
        return false;
    }
    std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(game->data), game->data ? game->size : 0);
    // Has to come before the first Option call, which looks in these settings first.
    m_gameSettings = DemoGameSettings::Read(bytes);
    bool rgb565 = Option(OPTION_PIXEL_FORMAT) == "rgb565";
    bool vertical = Option(OPTION_ORIENTATION) == "vertical";
    retro_pixel_format format = rgb565 ? RETRO_PIXEL_FORMAT_RGB565 : RETRO_PIXEL_FORMAT_XRGB8888;
    if (!Environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        return false;
    }
    // Counted in quarter turns counter-clockwise. The answer is not checked, so a frontend that
    // cannot rotate still loads the game.
    unsigned rotation = vertical ? 1 : 0;
    Environment(RETRO_ENVIRONMENT_SET_ROTATION, &rotation);
    if (m_environment) {
        DescribeInputs(m_environment);
    }
    m_stateSize = ReadStateSize();
    m_renderer.emplace(vertical, rgb565);
    // The field size comes from the renderer, which must exist by now, and the seed from all the
    // archive's bytes, so the same archive starts with the same seed.
    m_game.emplace(m_renderer->FieldWidth(), m_renderer->FieldHeight(), DemoRandom::Hash(bytes), ReadHazardSpeed());
    m_sound = DemoSound();
    return true;
}

void DemoCore::Unload()
{
    m_gameSettings = DemoGameSettings();
    m_game.reset();
    m_renderer.reset();
    m_sound = DemoSound();
}

void DemoCore::Reset()
{
    if (m_game) {
        m_game.emplace(m_game->Width(), m_game->Height(), m_game->Seed(), ReadHazardSpeed());
        m_sound = DemoSound();
    }
}

// Packs the held buttons of a port into one byte: left and A give LEFT | DASH. A port without a
// joypad, or a missing input callback, leaves 0.
std::array<std::uint8_t, DemoGame::PLAYERS> DemoCore::ReadInputs() const
{
    static constexpr std::pair<unsigned, std::uint8_t> BUTTONS[] = {
        {RETRO_DEVICE_ID_JOYPAD_UP, DemoGame::UP},       {RETRO_DEVICE_ID_JOYPAD_DOWN, DemoGame::DOWN},
        {RETRO_DEVICE_ID_JOYPAD_LEFT, DemoGame::LEFT},   {RETRO_DEVICE_ID_JOYPAD_RIGHT, DemoGame::RIGHT},
        {RETRO_DEVICE_ID_JOYPAD_A, DemoGame::DASH},
    };
    std::array<std::uint8_t, DemoGame::PLAYERS> inputs{};
    for (unsigned port = 0; port < inputs.size(); ++port) {
        if (!m_input || m_devices[port] != RETRO_DEVICE_JOYPAD) {
            continue;
        }
        for (auto [id, bit] : BUTTONS) {
            if (m_input(port, RETRO_DEVICE_JOYPAD, 0, id)) {
                inputs[port] = static_cast<std::uint8_t>(inputs[port] | bit);
            }
        }
    }
    return inputs;
}

void DemoCore::Run()
{
    if (!m_game) {
        return;
    }
    bool updated = false;
    if (Environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) {
        m_game->SetHazardSpeed(ReadHazardSpeed());
        // As a core whose state grows while it runs: saves need the new size from now on.
        m_stateSize = ReadStateSize();
    }
    if (m_poll) {
        m_poll();
    }
    m_game->Step(ReadInputs(), m_events);
    for (const DemoGame::Event& event : m_events) {
        m_sound.Start(event);
    }
    std::span<const std::uint8_t> frame = m_renderer->Draw(*m_game);
    if (m_video) {
        m_video(frame.data(), DemoRenderer::WIDTH, DemoRenderer::HEIGHT, m_renderer->Pitch());
    }
    PlaySound();
}

void DemoCore::PlaySound()
{
    m_sound.Render(m_samples);
    std::size_t sent = 0;
    while (m_audio && sent < DemoSound::SAMPLES_PER_FRAME) {
        // The callback counts stereo frames and may take fewer than offered. Two samples make a
        // frame, so after 300 taken the next call starts at sample 600.
        std::size_t taken = m_audio(m_samples.data() + 2 * sent, DemoSound::SAMPLES_PER_FRAME - sent);
        // Nothing taken ends the loop, which could otherwise spin forever; the rest of this
        // frame's sound is dropped.
        if (taken == 0) {
            break;
        }
        sent += taken;
    }
}

const std::vector<std::uint8_t>& DemoCore::StateBytes() const
{
    // Game first, then sound: Restore reads them in this order. The buffer is reused, so another
    // call overwrites what an earlier returned reference shows.
    m_stateBytes.clear();
    m_game->Write(m_stateBytes);
    m_sound.Write(m_stateBytes);
    return m_stateBytes;
}

void DemoCore::FillPadding(std::uint8_t* padding, std::size_t size, std::uint32_t seed)
{
    // Words go out low byte first and the tail takes bytes from one more word: 10 bytes use two
    // whole words and the low two bytes of a third.
    DemoRandom random(seed);
    std::size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        std::uint32_t word = random.Next();
        padding[at] = static_cast<std::uint8_t>(word);
        padding[at + 1] = static_cast<std::uint8_t>(word >> 8);
        padding[at + 2] = static_cast<std::uint8_t>(word >> 16);
        padding[at + 3] = static_cast<std::uint8_t>(word >> 24);
    }
    for (std::uint32_t word = random.Next(); at < size; ++at, word >>= 8) {
        padding[at] = static_cast<std::uint8_t>(word);
    }
}

bool DemoCore::Save(void* data, std::size_t size) const
{
    if (!m_game || !data || size < m_stateSize) {
        return false;
    }
    const std::vector<std::uint8_t>& bytes = StateBytes();
    auto* out = static_cast<std::uint8_t*>(data);
    std::memcpy(out, bytes.data(), bytes.size());
    // The subtraction needs the state bytes to fit in m_stateSize, so the smallest size allowed
    // must not fall below their length.
    FillPadding(out + bytes.size(), m_stateSize - bytes.size(), DemoRandom::Hash(bytes));
    return true;
}

bool DemoCore::Restore(const void* data, std::size_t size)
{
    if (!m_game || !data || size < m_stateSize) {
        return false;
    }
    std::span<const std::uint8_t> state(static_cast<const std::uint8_t*>(data), m_stateSize);
    ByteReader in(state);
    // Game and sound are read into locals, so a refused state leaves the running game as it was.
    std::optional<DemoGame> game = DemoGame::Read(in, m_game->Width(), m_game->Height());
    std::optional<DemoSound> sound = DemoSound::Read(in);
    if (!game || !sound || !in.Ok()) {
        return false;
    }
    // The padding is a check: a state damaged anywhere does not match what it derives.
    std::span<const std::uint8_t> prefix = state.first(in.Position());
    std::vector<std::uint8_t> padding(m_stateSize - prefix.size());
    // The hash must cover exactly the bytes Save hashed, so the reads have to consume what the
    // writes produced. A shorter padding is the start of a longer one from the same seed, so a
    // state saved at a larger size still matches in its first m_stateSize bytes.
    FillPadding(padding.data(), padding.size(), DemoRandom::Hash(prefix));
    if (std::memcmp(padding.data(), state.data() + prefix.size(), padding.size()) != 0) {
        return false;
    }
    m_game = std::move(game);
    m_sound = *sound;
    return true;
}

} // namespace Demo

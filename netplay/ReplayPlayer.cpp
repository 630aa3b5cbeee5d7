/*
 * Drives a core through a parsed recording until it can give a verdict. Awake loads the core and
 * hooks its video and input requests; each LateUpdate then enters a segment if needed, compares
 * the hashes due at m_step and runs at most one step. During that step the core asks back through
 * Held, which finds the recorded word by m_segment and m_step. The verdict goes through End, which
 * fills the shared outcome and asks the engine to quit.
 */
#include "netplay/ReplayPlayer.h"

#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "netplay/DigitalStick.h"
#include "netplay/EmulatorCore.h"
#include "netplay/StateHash.h"

#include <cstdio>
#include <exception>

namespace {

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

} // namespace

void ReplayPlayer::Awake()
{
    if (LoadGame()) {
        m_core->VideoFrame.Attach(this, [this](std::span<const std::uint8_t> data) {
            if (Libretro::Display* display = m_display.Get()) {
                const Libretro::Screen& screen = m_core->Screen;
                display->RenderCallback(data, screen.Width, screen.Height, screen.DataPitch, screen.AspectRatio(), screen.PixelFormat,
                                        screen.Rotation());
            }
        });
        m_core->JoypadButtonStateRequest.Attach(this, [this](Libretro::JoypadEvent e) { return Held(e.m_port, std::int32_t(e.m_button)); });
        m_core->JoypadThumbStickStateRequest.Attach(this, [this](Libretro::AnalogJoypadEvent e) {
            // The recording holds only button words, so an axis is worked out from the buttons
            // held at the same step.
            return DigitalStick::Axis(e, [&](Libretro::JoypadButton button) { return Held(e.m_port, std::int32_t(button)); });
        });
    }
}

bool ReplayPlayer::LoadGame()
{
    const ReplayFormat::Game& game = m_replay.game;
    Libretro::LibretroDirs dirs = EmulatorCore::ConfigurePaths(game.romFile);
    dirs.m_libRetroPath = m_corePath.string();
    m_core = std::make_unique<Libretro::Core>(dirs);
    try {
        m_core->Initialize();
    } catch (const std::exception& error) {
        End(UNPLAYABLE, std::string("the core could not be started: ") + error.what());
        return false;
    }
    // A different core name ends the run, while a different version only logs a warning and leaves
    // the verdict to the hashes.
    if (m_core->Info->Name != game.coreName) {
        End(UNPLAYABLE, "the recording was made with the core \"" + game.coreName + "\", not \"" + m_core->Info->Name + "\"");
        return false;
    }
    if (m_core->Info->Version != game.coreVersion) {
        OakUtils::LogWarning("The recording was made with version " + game.coreVersion + " of the core; this is " + m_core->Info->Version);
    }
    m_core->LoadGame(game.romFile);
    if (!m_core->IsGameLoaded()) {
        End(UNPLAYABLE, "the game " + game.romName + " (" + game.romFile + ") did not load");
        return false;
    }
    return true;
}

void ReplayPlayer::LateUpdate()
{
    // Once the last segment is done m_segment is past the end of the list, so nothing below may
    // run after End.
    if (m_ended) {
        return;
    }
    if (!m_segmentEntered && !EnterSegment()) {
        return;
    }
    if (!CheckHashes()) {
        return;
    }
    const ReplayReader::Segment& segment = m_replay.segments[m_segment];
    if (m_step < segment.EndStep()) {
        RunStep();
        return;
    }
    // Reached only once the hashes at the segment's end step have matched too. This frame runs no
    // step; the next one enters the following segment.
    m_outcome->steps += segment.steps.size();
    m_segmentEntered = false;
    if (++m_segment < m_replay.segments.size()) {
        return;
    }
    std::string played = std::to_string(m_outcome->steps) + " steps, " + std::to_string(m_outcome->hashesChecked) + " hashes matched";
    if (m_replay.complete) {
        End(MATCHED, "the replay matches the recording: " + played);
    } else {
        End(UNPLAYABLE, "the recording ended early, after step " + std::to_string(m_step) + " (it was cut off); up to there " + played);
    }
}

bool ReplayPlayer::EnterSegment()
{
    const ReplayReader::Segment& segment = m_replay.segments[m_segment];
    if (!segment.state.empty()) {
        if (!m_core->Unserialize(segment.state)) {
            End(UNPLAYABLE, "the core cannot restore the recorded state of step " + std::to_string(segment.firstStep));
            return false;
        }
    } else if (m_segment > 0) {
        // The first segment needs no reset, since LoadGame has just loaded the game.
        m_core->ResetGame();
    }
    m_step = segment.firstStep;
    m_nextHash = 0;
    m_segmentEntered = true;
    return true;
}

bool ReplayPlayer::CheckHashes()
{
    const ReplayReader::Segment& segment = m_replay.segments[m_segment];
    // One step may have several hashes. The reader accepts them only in step order, so looking at
    // the next one is enough.
    for (; m_nextHash < segment.hashes.size() && segment.hashes[m_nextHash].first == m_step; ++m_nextHash) {
        m_state.resize(std::size_t(m_core->GetSerializationSize()));
        std::uint32_t hash = m_core->Serialize(m_state) ? Kestrel::StateHash::Of(m_state) : 0;
        std::uint32_t recorded = segment.hashes[m_nextHash].second;
        if (hash != recorded) {
            End(DIVERGED, "the replay differs from the recording at step " + std::to_string(m_step) + ": its state hash is " + Hex(hash) +
                              ", the recording's " + Hex(recorded));
            return false;
        }
        ++m_outcome->hashesChecked;
    }
    return true;
}

void ReplayPlayer::RunStep()
{
    m_core->ConfigureOutputCallbacks(m_display.Get() != nullptr, false);
    m_core->Run();
    // Moved only after Run, because Held looks up the word by m_step while the core is running.
    ++m_step;
}

// Button n is bit n of the port's word. With firstStep 100 and m_step 103 the word is
// steps[3][port], and 0x0008 there means button 3 is held. Ports, buttons and steps outside the
// recording read as not pressed.
bool ReplayPlayer::Held(std::uint8_t port, std::int32_t button) const
{
    const ReplayReader::Segment& segment = m_replay.segments[m_segment];
    std::int32_t index = m_step - segment.firstStep;
    if (port >= ReplayFormat::SLOTS || button < 0 || button > 15 || index < 0 || index >= std::int32_t(segment.steps.size())) {
        return false;
    }
    return (segment.steps[std::size_t(index)][port] >> button & 1) != 0;
}

void ReplayPlayer::End(int status, const std::string& message)
{
    m_ended = true;
    m_outcome->status = status;
    m_outcome->message = message;
    Oak::Engine::Current().Quit();
}

void ReplayPlayer::OnDestroy()
{
    // m_core is null when Awake never ran. The handlers capture this, so they are detached before
    // the component goes.
    if (m_core) {
        m_core->VideoFrame.Detach(this);
        m_core->JoypadButtonStateRequest.Detach(this);
        m_core->JoypadThumbStickStateRequest.Detach(this);
    }
}

#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "libretro/AnalogJoypadEvent.h"
#include "libretro/AudioSample.h"
#include "libretro/Core.h"
#include "libretro/Display.h"
#include "libretro/JoypadEvent.h"
#include "libretro/LibretroDirs.h"
#include "libretro/Speaker.h"
#include "netplay/GameState.h"
#include "netplay/InputStack.h"
#include "netplay/InputStackParent.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The game screen's frame loop: owns the emulator core for one game, loads it, runs it
// one frame step at a time after every component has updated, answers its input
// questions from the input stack, and passes its picture to the display and its sound
// to the speaker. Offline exactly one step runs per displayed frame.
class EmulatorCore : public Oak::Component, public InputStackParent {
public:
    static constexpr std::int32_t FIXED_FPS = 60;
    static constexpr std::int32_t RENDER_FPS = 60;
    static constexpr std::int32_t MAX_RUNS_PER_FRAME = 100;
    static constexpr std::int32_t THRESHOLD_BIG_CATCHUP = 15;
    static constexpr std::int32_t THRESHOLD_SMALL_CATCHUP = 1;
    static constexpr float DISCONNECT_TIMEOUT_SECS = 8.0f;
    // Played when the game screen starts without a flow manager, during development.
    static constexpr const char* DEVELOPMENT_ROM = "roms/development.zip";

    // Scene data: the objects of the game screen this loop feeds; each may be absent.
    void SetTouchGroup(Oak::GameObject* touchGroup) { m_touchGroup = touchGroup; }
    void SetSpeaker(Libretro::Speaker* speaker) { m_speaker = speaker; }
    void SetDisplay(Libretro::Display* display) { m_display = display; }
    void SetDebugOutput(Oak::Text* debugOutput) { m_debugOutput = debugOutput; }

    std::int32_t GetActualStep() const override { return m_currentStep; }
    std::int32_t GetExpectedStep();
    void RequestRollback(std::int32_t step) override;
    void SendInput(const Kestrel::InputData& input) override;

    // Bound to the game screen's controls.
    void Quit();
    void TakeSlot();
    void OpenOptions();

    void SetState(GameState newState);
    // Runs step `frameCounter` and moves the counter on.
    void RunFrame(std::int32_t& frameCounter, bool render, bool audio);
    void AdvanceToStep(std::int32_t newStep, bool render, bool audio);

    GameState GetState() const { return m_state; }
    const std::string& GetRomName() const { return m_romName; }
    // Null until creation has made them.
    Libretro::Core* GetCore() const { return m_core.get(); }
    InputStack* GetInputStack() const { return m_inputStack.get(); }

    // The core's callbacks.
    void RenderCallback(std::span<const std::uint8_t> screenData);
    void AudioCallback(std::span<const Libretro::AudioSample> samples);
    bool JoypadCallback(Libretro::JoypadEvent e);
    double AnalogueJoypadCallback(Libretro::AnalogJoypadEvent e);

    // The event bus's listeners.
    void GameFatalError(std::int32_t syncError);
    void OnSettingUpdated(std::int32_t setting);
    void InputSlotTaken(std::int32_t slotIndex);
    void InputSwapToSpectate(std::int32_t param);
    void InputPauseStack(std::int32_t increment);

    // The directories of a game of `romPath`, with the core's old save folders removed.
    static Libretro::LibretroDirs ConfigurePaths(const std::string& romPath);

protected:
    // Creation.
    void Awake() override;
    // The per-frame update.
    void Update() override;
    // The frame advance, after every component has updated.
    void LateUpdate() override;
    // Teardown.
    void OnDestroy() override;

private:
    bool CreateCore(const Libretro::LibretroDirs& dirs);
    void RegisterListeners();
    void RemoveListeners();
    void ReadDebugSetting();
    void ApplyApplicationSettings();
    void AttachCallbacks();
    void DetachCallbacks();
    void OfflineUpdate();
    void UpdateDebugOverlay();
    void ShowTouchGroup(bool show);
    void FailedToLoad();

    Oak::Ref<Oak::GameObject> m_touchGroup;
    Oak::Ref<Libretro::Speaker> m_speaker;
    Oak::Ref<Libretro::Display> m_display;
    Oak::Ref<Oak::Text> m_debugOutput;
    GameState m_state = GameState::INACTIVE;
    std::unique_ptr<Libretro::Core> m_core;
    std::string m_romName = "none";
    std::int32_t m_currentStep = 0;
    std::int32_t m_inputStep = 0;
    std::int64_t m_maxAllowedTick = 0;
    std::unique_ptr<InputStack> m_inputStack;
    std::int32_t m_inputLatencyFrames = 1;
    bool m_online = false;
    bool m_debugEnabled = false;
    bool m_audioEnabled = false;
    bool m_renderEnabled = false;
    bool m_requestRollback = false;
    std::int32_t m_rollbackTarget = 0;
    std::int64_t m_serverStartTick = 0;
    bool m_callbacksAttached = false;
    bool m_speakerCalibrated = false;
};

#include "netplay/EmulatorCore.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "engine/Time.h"
#include "input/OakInputManager.h"
#include "shell/ClientErrorType.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/LocalSettings.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

// The core's own save folders, removed before every game.
constexpr const char* CORE_SAVE_FOLDERS[] = {"fba", "fbneo"};

constexpr std::int32_t JOYPAD_UP = 4;
constexpr std::int32_t JOYPAD_DOWN = 5;
constexpr std::int32_t JOYPAD_LEFT = 6;
constexpr std::int32_t JOYPAD_RIGHT = 7;

} // namespace

Libretro::LibretroDirs EmulatorCore::ConfigurePaths(const std::string& romPath)
{
    Libretro::LibretroDirs dirs;
    dirs.m_romPath = romPath;
    dirs.m_coreAssets = dirs.m_system = dirs.m_save = Oak::Application::PersistentDataPath().string();
    for (const char* folder : CORE_SAVE_FOLDERS) {
        std::error_code error;
        std::filesystem::remove_all(Oak::Application::PersistentDataPath() / folder, error);
        if (error) {
            OakUtils::LogWarning("Could not remove the core's old saves in " + (Oak::Application::PersistentDataPath() / folder).string() +
                                 ": " + error.message());
        }
    }
    return dirs;
}

void EmulatorCore::Awake()
{
    GameFlowManager* flow = GameFlowManager::Instance();
    std::optional<PendingGameInformation> pending = flow ? flow->ConsumePendingGameData() : std::nullopt;
    std::string romPath = (Oak::Application::PersistentDataPath() / DEVELOPMENT_ROM).string();
    if (pending) {
        romPath = pending->m_romPath;
        m_romName = pending->m_romName;
        m_online = pending->m_online;
        m_serverStartTick = pending->m_serverStartTick;
    } else {
        OakUtils::LogWarning("The game screen started without a pending game; playing " + romPath);
    }
    m_maxAllowedTick = m_serverStartTick + 30'000'000;

    Libretro::LibretroDirs dirs = ConfigurePaths(romPath);
    if (!CreateCore(dirs)) {
        FailedToLoad();
        return;
    }
    m_inputStack = std::make_unique<InputStack>(*this, m_online);
    m_core->LoadGame(dirs.m_romPath);
    if (!m_core->IsGameLoaded()) {
        FailedToLoad();
        return;
    }
    RegisterListeners();
    ReadDebugSetting();
    ApplyApplicationSettings();
    m_inputStack->CreateInputStack();
    SetState(GameState::FRAME_CATCHUP);
    InputSlotTaken(0);
}

bool EmulatorCore::CreateCore(const Libretro::LibretroDirs& dirs)
{
    m_core = std::make_unique<Libretro::Core>(dirs);
    try {
        m_core->Initialize();
        return true;
    } catch (const std::exception& error) {
        OakUtils::LogError(std::string("The core could not be started: ") + error.what());
        return false;
    }
}

void EmulatorCore::FailedToLoad()
{
    OakUtils::LogError("The game " + m_romName + " did not load");
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerErrorMessageDialog(static_cast<std::int32_t>(ClientErrorType::FailedToLoadRom));
    }
}

void EmulatorCore::RegisterListeners()
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->StartListening(EventIndex::GAME_FATAL_ERROR, IntParamEvent(this, &EmulatorCore::GameFatalError));
        bus->StartListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &EmulatorCore::OnSettingUpdated));
        bus->StartListening(EventIndex::GAME_SLOT_TAKEN, IntParamEvent(this, &EmulatorCore::InputSlotTaken));
        bus->StartListening(EventIndex::GAME_SWAP_TO_SPECTATE, IntParamEvent(this, &EmulatorCore::InputSwapToSpectate));
        bus->StartListening(EventIndex::GAME_INPUT_PAUSE_STACK, IntParamEvent(this, &EmulatorCore::InputPauseStack));
    }
}

void EmulatorCore::RemoveListeners()
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->StopListening(EventIndex::GAME_FATAL_ERROR, IntParamEvent(this, &EmulatorCore::GameFatalError));
        bus->StopListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &EmulatorCore::OnSettingUpdated));
        bus->StopListening(EventIndex::GAME_SLOT_TAKEN, IntParamEvent(this, &EmulatorCore::InputSlotTaken));
        bus->StopListening(EventIndex::GAME_SWAP_TO_SPECTATE, IntParamEvent(this, &EmulatorCore::InputSwapToSpectate));
        bus->StopListening(EventIndex::GAME_INPUT_PAUSE_STACK, IntParamEvent(this, &EmulatorCore::InputPauseStack));
    }
}

void EmulatorCore::ReadDebugSetting()
{
    m_debugEnabled = LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingDisplayDebug) > 0;
    if (Oak::Text* debug = m_debugOutput.Get()) {
        debug->GetGameObject().SetActive(m_debugEnabled);
    }
}

void EmulatorCore::ApplyApplicationSettings()
{
    Oak::Application::SetTargetFrameRate(RENDER_FPS);
    Oak::Application::SetRunInBackground(true);
    Oak::Application::SetSleepTimeout(Oak::SleepTimeout::NeverSleep);
    std::ostringstream message;
    message << "Rom FPS is set to " << m_core->Timing.FPS << ", we're using " << FIXED_FPS;
    OakUtils::Log(message.str());
}

void EmulatorCore::SetState(GameState newState)
{
    if (newState == m_state) {
        return;
    }
    switch (newState) {
    case GameState::STARTED:
        m_maxAllowedTick = std::max(m_maxAllowedTick, Oak::Time::UtcNowTicks());
        if (!m_online) {
            m_inputStack->LocalPlayerTakeSlot(0);
        }
        break;
    case GameState::FRAME_CATCHUP:
        if (!m_callbacksAttached) {
            AttachCallbacks();
        }
        break;
    case GameState::REMOTE_DATA_SYNC:
    case GameState::INACTIVE:
        break;
    }
    m_state = newState;
}

void EmulatorCore::AttachCallbacks()
{
    m_core->VideoFrame.Attach(this, [this](std::span<const std::uint8_t> data) { RenderCallback(data); });
    m_core->Audio.Attach(this, [this](std::span<const Libretro::AudioSample> samples) { AudioCallback(samples); });
    m_core->JoypadButtonStateRequest.Attach(this, [this](Libretro::JoypadEvent e) { return JoypadCallback(e); });
    m_core->JoypadThumbStickStateRequest.Attach(this, [this](Libretro::AnalogJoypadEvent e) { return AnalogueJoypadCallback(e); });
    m_callbacksAttached = true;
}

void EmulatorCore::DetachCallbacks()
{
    m_core->VideoFrame.Detach(this);
    m_core->Audio.Detach(this);
    m_core->JoypadButtonStateRequest.Detach(this);
    m_core->JoypadThumbStickStateRequest.Detach(this);
    m_callbacksAttached = false;
}

void EmulatorCore::Update()
{
    if (m_debugEnabled) {
        UpdateDebugOverlay();
    }
    switch (m_state) {
    case GameState::STARTED:
        m_inputStack->Update(GetExpectedStep() + m_inputLatencyFrames);
        break;
    case GameState::FRAME_CATCHUP:
    case GameState::REMOTE_DATA_SYNC:
    case GameState::INACTIVE:
        break;
    }
}

void EmulatorCore::LateUpdate()
{
    if (m_state < GameState::FRAME_CATCHUP) {
        return;
    }
    OfflineUpdate();
}

void EmulatorCore::OfflineUpdate()
{
    if (m_state <= GameState::FRAME_CATCHUP) {
        SetState(GameState::STARTED);
    }
    RunFrame(m_currentStep, true, true);
}

void EmulatorCore::RunFrame(std::int32_t& frameCounter, bool render, bool audio)
{
    m_renderEnabled = render;
    m_audioEnabled = audio;
    m_core->ConfigureOutputCallbacks(render, audio);
    m_inputStep = frameCounter;
    m_core->Run();
    ++frameCounter;
}

void EmulatorCore::AdvanceToStep(std::int32_t newStep, bool render, bool audio)
{
    while (m_currentStep < newStep) {
        RunFrame(m_currentStep, render, audio);
    }
}

void EmulatorCore::RequestRollback(std::int32_t step)
{
    if (m_requestRollback) {
        m_rollbackTarget = std::min(m_rollbackTarget, step);
    } else {
        m_rollbackTarget = step;
        m_requestRollback = true;
    }
}

// Online input only; the online path is not there yet.
void EmulatorCore::SendInput(const Kestrel::InputData&) {}

void EmulatorCore::TakeSlot() {}

std::int32_t EmulatorCore::GetExpectedStep()
{
    return m_currentStep + 1;
}

void EmulatorCore::RenderCallback(std::span<const std::uint8_t> screenData)
{
    Libretro::Display* display = m_display.Get();
    if (!display || !m_renderEnabled) {
        return;
    }
    const Libretro::Screen& screen = m_core->Screen;
    display->RenderCallback(screenData, screen.Width, screen.Height, screen.AspectRatio(), screen.PixelFormat, screen.Rotation());
}

void EmulatorCore::AudioCallback(std::span<const Libretro::AudioSample> samples)
{
    Libretro::Speaker* speaker = m_speaker.Get();
    if (!speaker) {
        return;
    }
    if (!m_speakerCalibrated) {
        int deviceRate = Oak::Engine::Current().GetBackend().GetAudio().SampleRate();
        speaker->Recalibrate(Libretro::Speaker::ExpectedPitch(m_core->Timing.SampleRate, m_core->Timing.FPS, deviceRate));
        m_speakerCalibrated = true;
    }
    if (!samples.empty() && m_audioEnabled) {
        speaker->ReceiveAudioSamples(samples);
    }
}

bool EmulatorCore::JoypadCallback(Libretro::JoypadEvent e)
{
    return m_inputStack->QueryInput(m_inputStep, e.m_port, static_cast<std::int32_t>(e.m_button));
}

double EmulatorCore::AnalogueJoypadCallback(Libretro::AnalogJoypadEvent e)
{
    bool horizontal = e.m_direction == Libretro::ThumbStickDirection::X;
    bool first = m_inputStack->QueryInput(m_inputStep, e.m_port, horizontal ? JOYPAD_LEFT : JOYPAD_UP);
    bool second = m_inputStack->QueryInput(m_inputStep, e.m_port, horizontal ? JOYPAD_RIGHT : JOYPAD_DOWN);
    if (first == second) {
        return 0.0;
    }
    return first ? -1.0 : 1.0;
}

void EmulatorCore::InputSlotTaken(std::int32_t slotIndex)
{
    m_inputStack->LocalPlayerTakeSlot(slotIndex);
    ShowTouchGroup(true);
}

void EmulatorCore::InputSwapToSpectate(std::int32_t)
{
    m_inputStack->LocalPlayerSpectate();
    ShowTouchGroup(false);
}

void EmulatorCore::InputPauseStack(std::int32_t increment)
{
    m_inputStack->InputPauseStack(increment > 0);
}

void EmulatorCore::ShowTouchGroup(bool show)
{
    if (Oak::GameObject* group = m_touchGroup.Get()) {
        group->SetActive(show);
    }
}

void EmulatorCore::OnSettingUpdated(std::int32_t setting)
{
    if (static_cast<LocalSettingType>(setting) == LocalSettingType::SettingDisplayDebug) {
        ReadDebugSetting();
    }
}

void EmulatorCore::GameFatalError(std::int32_t syncError)
{
    m_state = GameState::INACTIVE;
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerErrorMessageDialog(syncError);
    }
}

void EmulatorCore::Quit()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->RequestFlowState(FlowState::Menu);
    }
}

void EmulatorCore::OpenOptions()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::SystemSettings));
    }
}

void EmulatorCore::UpdateDebugOverlay()
{
    Oak::Text* debug = m_debugOutput.Get();
    if (!debug) {
        return;
    }
    char uptime[32];
    std::snprintf(uptime, sizeof uptime, "%.2f", static_cast<float>(GetExpectedStep()) / 60.0f);
    float frameSeconds = Oak::Time::SmoothDeltaTime();
    int framesPerSecond = frameSeconds > 0.0f ? static_cast<int>(1.0f / frameSeconds) : 0;
    std::string text = "FR: " + std::to_string(framesPerSecond) + "fps\n" + "UP: " + uptime + "s\n";
    debug->SetText(std::move(text));
}

void EmulatorCore::OnDestroy()
{
    Oak::Application::SetSleepTimeout(Oak::SleepTimeout::SystemSetting);
    if (OakInputBinding* binding = OakInputManager::InputBinding()) {
        binding->ClearButtonMap();
    }
    if (!m_core) {
        return;
    }
    if (m_callbacksAttached) {
        DetachCallbacks();
    }
    m_core->Shutdown();
    RemoveListeners();
}

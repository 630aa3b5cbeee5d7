#include "netplay/EmulatorCore.h"

#include "netplay/ServerManagerLink.h"

#include "engine/Analytics.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "engine/Time.h"
#include "input/OakInputManager.h"
#include "net/ID.h"
#include "net/messages/ErrorHashFailed.h"
#include "net/messages/HeartBeatReply.h"
#include "net/messages/InputSync.h"
#include "net/messages/LaunchDataSync.h"
#include "net/messages/RestoreFrame.h"
#include "net/messages/SendSyncHash.h"
#include "net/messages/TryTakeSlot.h"
#include "netplay/DigitalStick.h"
#include "netplay/LZF.h"
#include "netplay/ReplayWriter.h"
#include "netplay/StateHash.h"
#include "netplay/ServerManagerLink.h"
#include "shell/ClientErrorType.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/LocalSettings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>

namespace {

// The core's own save folders, removed before every game.
constexpr const char* CORE_SAVE_FOLDERS[] = {"fba", "fbneo"};

} // namespace

// Assets, system files and saves all share the persistent data folder. A folder that is not there
// is no error for remove_all, and one that can't be removed only costs a warning: the game still
// starts.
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
    // The start comes from the server: a wild one must not overflow the allowed time.
    m_maxAllowedTick = m_serverStartTick > std::numeric_limits<std::int64_t>::max() - ALLOWED_TIME_MARGIN_TICKS
                           ? std::numeric_limits<std::int64_t>::max()
                           : m_serverStartTick + ALLOWED_TIME_MARGIN_TICKS;
    if (m_online && !StartOnline(*pending)) {
        return;
    }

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
    StartRecording(romPath);
    RegisterListeners();
    ReadDebugSetting();
    ApplyApplicationSettings();
    if (m_online) {
        EnterOnlineGame();
    } else {
        m_inputStack->CreateInputStack();
        SetState(GameState::FRAME_CATCHUP);
        InputSlotTaken(0);
    }
    Oak::Analytics::LevelStart(m_romName);
}

bool EmulatorCore::StartOnline(const PendingGameInformation& game)
{
    if (!m_server) {
        m_server = std::make_shared<ServerManagerLink>();
    }
    if (!m_server->Exists()) {
        OakUtils::LogError("An online game needs a connection to the server");
        ShowErrorDialog(ClientErrorType::LostConnectionToServer);
        return false;
    }
    m_session = std::make_unique<SessionData>(m_server, game.m_playerSlots, game.m_numSpectators, game.m_hostClientID);
    m_inputLatencyFrames = m_session->SessionInputLatency();
    return true;
}

void EmulatorCore::EnterOnlineGame()
{
    // The size is asked for once the game is loaded. It fixes the size of the rollback buffer's
    // entries and is also the exact size LaunchDataSync expects a received state to decompress to.
    m_serialSize = m_core->GetSerializationSize();
    m_rollbackBuffer = std::make_unique<Kestrel::RollbackBuffer>(static_cast<std::size_t>(m_serialSize));
    ShowTouchGroup(false);
    SetState(GameState::REMOTE_DATA_SYNC);
    m_server->AttachMessages(this, [this](std::uint8_t message, std::span<const std::uint8_t> data) { ConnectionMessage(message, data); });
}

bool EmulatorCore::CreateCore(const Libretro::LibretroDirs& dirs)
{
    m_core = std::make_unique<Libretro::Core>(dirs);
    // An exception from the core ends here as false, which sends Awake to the failure dialog.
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
    ShowErrorDialog(ClientErrorType::FailedToLoadRom);
}

void EmulatorCore::ShowErrorDialog(ClientErrorType error)
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerErrorMessageDialog(static_cast<std::int32_t>(error));
    }
}

void EmulatorCore::RegisterListeners()
{
    if (EventManager* bus = EventManager::Instance()) {
        for (auto [event, listener] : LISTENERS) {
            bus->StartListening(event, IntParamEvent(this, listener));
        }
    }
}

// Builds the same event and listener pairs from LISTENERS as RegisterListeners, so the two stay
// matched when the table changes.
void EmulatorCore::RemoveListeners()
{
    if (EventManager* bus = EventManager::Instance()) {
        for (auto [event, listener] : LISTENERS) {
            bus->StopListening(event, IntParamEvent(this, listener));
        }
    }
}

void EmulatorCore::ReadDebugSetting()
{
    m_debugEnabled = LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingDisplayDebug) > 0;
    if (Oak::Text* debug = m_debugOutput.Get()) {
        debug->GetGameObject().SetActive(m_debugEnabled);
    }
}

// The core's own frame rate is only logged here: steps are timed by FIXED_FPS, which StepAt uses
// to turn clock time into a step number.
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
        m_maxAllowedTick = std::max(m_maxAllowedTick, ClockNow());
        if (!m_online) {
            m_inputStack->LocalPlayerTakeSlot(0);
        } else if (m_session->IsPlayerHost() && !m_session->IsPlayerActive()) {
            Kestrel::TryTakeSlot take;
            take.slotIndex = 0;
            SendToServer(take.Encode());
        }
        break;
    case GameState::FRAME_CATCHUP:
        if (!m_callbacksAttached) {
            AttachCallbacks();
        }
        break;
    case GameState::REMOTE_DATA_SYNC:
        RequestLaunchData();
        break;
    case GameState::INACTIVE:
        break;
    }
    m_state = newState;
}

// The callbacks are registered under this object, the same key DetachCallbacks uses to remove
// them. They capture it too, so they must be gone before it is destroyed.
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
    if (m_online) {
        NoticeStall();
        m_maxAllowedTick = m_server->GetLastServerUpdate() + ALLOWED_TIME_MARGIN_TICKS;
    }
    switch (m_state) {
    case GameState::STARTED:
        if (m_online) {
            m_inputLatencyFrames = m_session->SessionInputLatency();
        }
        if (!m_online || ClockLive()) {
            m_inputStack->Update(GetExpectedStep() + m_inputLatencyFrames);
        }
        if (m_online && m_rollbackBuffer->HasData() && !m_hasRestoreData) {
            m_hasRestoreData = true;
            SendToServer(Kestrel::ID::LaunchDataReady);
        }
        break;
    case GameState::FRAME_CATCHUP:
        break;
    case GameState::REMOTE_DATA_SYNC:
        if (m_restoreReady) {
            ApplyLaunchData();
        } else if (ClockNow() - m_launchDataAskedAt > LAUNCH_DATA_WAIT_TICKS) {
            OakUtils::LogWarning("No launch data came in " + std::to_string(LAUNCH_DATA_WAIT_TICKS / TICKS_PER_SECOND) + " s");
            LaunchDataLost();
        }
        break;
    case GameState::INACTIVE:
        break;
    }
}

void EmulatorCore::LateUpdate()
{
    // This relies on the order of the GameState values: those before FRAME_CATCHUP run no steps.
    if (m_state < GameState::FRAME_CATCHUP) {
        return;
    }
    if (m_online) {
        OnlineUpdate();
    } else {
        OfflineUpdate();
    }
}

void EmulatorCore::OfflineUpdate()
{
    if (m_state <= GameState::FRAME_CATCHUP) {
        SetState(GameState::STARTED);
    }
    if (m_recording && m_currentStep % ReplayWriter::STEPS_PER_RECORD == 0) {
        m_recordedState.resize(static_cast<std::size_t>(m_core->GetSerializationSize()));
        if (m_core->Serialize(m_recordedState)) {
            m_recording->Hash(m_currentStep, Kestrel::StateHash::Of(m_recordedState));
        }
    }
    std::int32_t step = m_currentStep;
    RunFrame(m_currentStep, true, true);
    if (m_recording) {
        m_recording->Step(step, InputWords(step));
    }
}

// Online only steps that can never run again are recorded: their input can no longer
// change. By then the ring seldom holds their states: a second's step whose state left
// the ring had its hash taken as it left.
void EmulatorCore::RecordSettledSteps()
{
    if (!m_recording || !m_recording->IsStarted()) {
        return;
    }
    for (std::int32_t step = m_recording->NextStep(); step < SyncCheck::FinalBefore(m_currentStep); ++step) {
        if (std::optional<std::uint32_t> hash = SettledHashOf(step)) {
            m_recording->Hash(step, *hash);
        }
        m_recording->Step(step, InputWords(step));
    }
}

std::optional<std::uint32_t> EmulatorCore::SettledHashOf(std::int32_t step)
{
    if (step % ReplayWriter::STEPS_PER_RECORD != 0) {
        return std::nullopt;
    }
    if (std::optional<std::uint32_t> hash = m_rollbackBuffer->HashOf(step)) {
        return hash;
    }
    if (const RecordedHash& recorded = RecordedHashOf(step); recorded.step == step) {
        return recorded.hash;
    }
    return std::nullopt;
}

bool EmulatorCore::RecordingWants(std::int32_t step) const
{
    return m_recording && m_recording->IsStarted() && step % ReplayWriter::STEPS_PER_RECORD == 0 && step >= m_recording->NextStep();
}

bool EmulatorCore::WasSent(std::int32_t step) const
{
    std::span<const SyncCheck::Sent> sent = m_syncCheck.RecentlySent();
    return std::any_of(sent.begin(), sent.end(), [&](const SyncCheck::Sent& hash) { return hash.step == step; });
}

// A hashed step's state is hashed once, when someone first asks: a replay may save it
// again before anyone does. The state of `step` leaves the ring now, so whoever still
// wants its hash gets it now.
void EmulatorCore::SettleHash(std::int32_t step)
{
    if (!RecordingWants(step) && !WasSent(step)) {
        return;
    }
    if (std::optional<std::uint32_t> hash = m_rollbackBuffer->HashOf(step)) {
        KeepHash(step, *hash);
    }
}

// `hash` is that of the state `step` has now: the recording keeps it, and a hash sent
// for the step before a replay changed its state is put right.
void EmulatorCore::KeepHash(std::int32_t step, std::uint32_t hash)
{
    if (RecordingWants(step)) {
        RecordedHashOf(step) = {step, hash};
    }
    m_syncCheck.Corrected(step, hash);
}

// The recording starts over from a state: hashes kept of the game before are of no use.
void EmulatorCore::RecordFrom(std::int32_t step, std::span<const std::uint8_t> state)
{
    if (m_recording) {
        m_recording->Start(step, state);
        m_recordedHashes.fill({});
    }
}

ReplayFormat::Words EmulatorCore::InputWords(std::int32_t step) const
{
    ReplayFormat::Words words{};
    for (std::size_t slot = 0; slot < words.size(); ++slot) {
        words[slot] = m_inputStack->WordAt(step, static_cast<std::int32_t>(slot));
    }
    return words;
}

// Every game is recorded into the replay folder, which keeps the newest few.
void EmulatorCore::StartRecording(const std::string& romPath)
{
    std::int32_t keep = LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingReplaysKept);
    if (keep <= 0) {
        return;
    }
    std::filesystem::path folder = Oak::Application::PersistentDataPath() / REPLAY_FOLDER;
    ReplayFormat::Game game;
    game.romName = m_romName;
    game.romFile = std::filesystem::absolute(romPath).string();
    game.coreName = m_core->Info ? m_core->Info->Name : "";
    game.coreVersion = m_core->Info ? m_core->Info->Version : "";
    game.coreFile = std::filesystem::absolute(m_core->LibraryPath()).string();
    game.startedAt = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    m_recording = ReplayWriter::Create(folder, game);
    ReplayWriter::Prune(folder, static_cast<std::size_t>(keep));
    if (m_recording && !m_online) {
        m_recording->Start(0, {});
    }
}

void EmulatorCore::RunFrame(std::int32_t& frameCounter, bool render, bool audio)
{
    if (m_online && m_rollbackBuffer->RequiresRollback(frameCounter)) {
        SaveState(frameCounter);
    }
    RunStep(frameCounter, render, audio);
}

void EmulatorCore::RunStep(std::int32_t& frameCounter, bool render, bool audio)
{
    m_renderEnabled = render;
    m_audioEnabled = audio;
    m_core->ConfigureOutputCallbacks(render, audio);
    m_inputStep = frameCounter;
    auto started = std::chrono::steady_clock::now();
    m_core->Run();
    float milliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    m_coreStepMilliseconds += (milliseconds - m_coreStepMilliseconds) * CORE_TIME_SMOOTHING;
    if (m_stepObserver) {
        m_stepObserver(frameCounter);
    }
    ++frameCounter;
}

void EmulatorCore::SaveState(std::int32_t step)
{
    if (const Kestrel::RollbackFrameData* leaving = m_rollbackBuffer->FirstEntry();
        leaving && leaving->m_step != Kestrel::RollbackBuffer::NO_ROLLBACK_DATA) {
        SettleHash(leaving->m_step);
    }
    Kestrel::RollbackFrameData& frame = m_rollbackBuffer->GetFrame();
    frame.m_step = step;
    // Only the states whose hashes are taken need equal bytes for equal games; the
    // others are only loaded again, and saved without the cost of that.
    bool hashed = step % SyncCheck::HASH_INTERVAL_STEPS == 0 || step % ReplayWriter::STEPS_PER_RECORD == 0;
    if (hashed ? m_core->Serialize(frame.m_data) : m_core->SerializeOver(frame.m_data)) {
        m_rollbackBuffer->PushFrame(frame);
        return;
    }
    // What the entry holds is an older state: it must never pass for this step's.
    m_rollbackBuffer->DiscardFrame(frame);
    if (!m_saveFailed) {
        OakUtils::LogError("The core could not save its state of step " + std::to_string(step) + " into " + std::to_string(m_serialSize) +
                           " bytes; it asks for " + std::to_string(m_core->GetSerializationSize()));
        m_saveFailed = true;
    }
}

// A core whose state has grown gets buffers of the new size, once, between frames. The
// states kept so far are of the old size and go with the old buffers.
void EmulatorCore::FitStateBuffers()
{
    auto size = static_cast<std::int32_t>(m_core->GetSerializationSize());
    if (size <= m_serialSize) {
        return;
    }
    OakUtils::LogWarning("The core's saved state grew from " + std::to_string(m_serialSize) + " to " + std::to_string(size) + " bytes");
    if (const Kestrel::RollbackFrameData* oldest = m_rollbackBuffer->OldestState(); oldest->m_step != Kestrel::RollbackBuffer::NO_ROLLBACK_DATA) {
        std::int32_t interval = ReplayWriter::STEPS_PER_RECORD;
        for (std::int32_t step = (oldest->m_step + interval - 1) / interval * interval; step < m_currentStep; step += interval) {
            SettleHash(step);
        }
    }
    m_serialSize = size;
    m_rollbackBuffer = std::make_unique<Kestrel::RollbackBuffer>(static_cast<std::size_t>(m_serialSize));
    m_saveFailed = false;
}

// The target step itself is not run: going from 10 to 13 runs steps 10, 11 and 12. A target
// already reached runs nothing.
void EmulatorCore::AdvanceToStep(std::int32_t newStep, bool render, bool audio)
{
    while (m_currentStep < newStep) {
        RunFrame(m_currentStep, render, audio);
    }
}

// Only records the wish; OnlineUpdate carries it out. Of several requests the earliest step wins,
// so 120, 115 and 118 lead to a single replay from 115, which covers the other two.
void EmulatorCore::RequestRollback(std::int32_t step)
{
    if (m_requestRollback) {
        m_rollbackTarget = std::min(m_rollbackTarget, step);
    } else {
        m_rollbackTarget = step;
        m_requestRollback = true;
    }
}

void EmulatorCore::SendInput(const Kestrel::InputData& input)
{
    Kestrel::InputSync sync;
    sync.input = input;
    // Every displayed frame may send one: encoded in place, not into a new array. The
    // copy goes first, in a datagram of its own: the two are not lost together, and the
    // copy does not wait behind a message lost before it.
    std::array<std::uint8_t, INPUT_SYNC_SIZE> bytes{};
    sync.EncodeInto(bytes, 0);
    m_server->SendCopy(bytes);
    SendToServer(bytes);
}

// Asks for the lowest free slot: with slot 0 taken and 1 and 2 free, it asks for 1. Nothing is
// sent when the room is full. The local slot does not change here, since the server decides.
void EmulatorCore::TakeSlot()
{
    if (!m_online || m_session->IsPlayerActive()) {
        return;
    }
    const std::vector<std::int32_t>& slots = m_session->PlayerSlots();
    auto empty = std::find(slots.begin(), slots.end(), SessionData::EMPTY_SLOT_INDEX);
    if (empty != slots.end()) {
        Kestrel::TryTakeSlot take;
        take.slotIndex = static_cast<std::int32_t>(empty - slots.begin());
        SendToServer(take.Encode());
    }
}

std::int32_t EmulatorCore::GetExpectedStep()
{
    if (!m_online) {
        return m_currentStep + 1;
    }
    std::int64_t now = ClockNow();
    if (now > m_maxAllowedTick) {
        // A stall of this client's own is no silence of the server's.
        auto silence = static_cast<float>(now - std::max(m_maxAllowedTick, m_resumedAt));
        if (m_state == GameState::STARTED && silence > DISCONNECT_TIMEOUT_SECS * static_cast<float>(TICKS_PER_SECOND)) {
            GameFatalError(static_cast<std::int32_t>(ClientErrorType::LostConnectionToServer));
        }
        now = m_maxAllowedTick;
    }
    return StepAt(now);
}

std::int64_t EmulatorCore::ClockNow() const
{
    return m_online ? m_server->UtcNow() : Oak::Time::UtcNowTicks();
}

std::int32_t EmulatorCore::StepAt(std::int64_t tick) const
{
    // The start comes from the server: a wild one overflows neither the difference nor
    // the step, and the step stays where adding offsets and margins to it cannot either.
    double step = (static_cast<double>(tick) - static_cast<double>(m_serverStartTick)) / static_cast<double>(TICKS_PER_SECOND) * FIXED_FPS;
    return static_cast<std::int32_t>(std::clamp(step, static_cast<double>(-MAX_STEP), static_cast<double>(MAX_STEP)));
}

bool EmulatorCore::ClockKnown() const
{
    return m_server->GetLastServerUpdate() > 0;
}

bool EmulatorCore::ClockLive() const
{
    return ClockKnown() && !m_relearningClock && ClockNow() <= m_maxAllowedTick;
}

void EmulatorCore::NoticeStall()
{
    std::int64_t now = ClockNow();
    std::int64_t gap = now - m_lastFrameTick;
    if (m_lastFrameTick > 0 && gap > STALL_TICKS) {
        OakUtils::LogWarning("The game stood still for " + std::to_string(gap / (TICKS_PER_SECOND / 1000)) +
                             " ms; it waits for the room's clock before it plays on");
        m_resumedAt = now;
        m_relearningClock = true;
        m_server->Resumed();
    }
    m_lastFrameTick = now;
}

void EmulatorCore::HeartbeatReply(std::span<const std::uint8_t> data)
{
    std::optional<Kestrel::HeartBeatReply> reply = Kestrel::HeartBeatReply::FromBytes(data);
    if (m_relearningClock && reply && reply->clientTimestamp >= m_resumedAt) {
        m_relearningClock = false;
        OakUtils::Log("The room's clock is known again after the stall");
    }
}

// States are kept for the last second behind the clock. While a client joining late
// catches up to the room, the input of the steps it runs is often still on its way and
// would ask for a replay from a step more than a second behind, so then the states kept
// are those of the last second before the step this frame's catch-up reaches.
std::int32_t EmulatorCore::SaveThreshold(std::int32_t expected) const
{
    std::int32_t reached = expected;
    if (m_state != GameState::STARTED) {
        // This is the same bound that BigCatchup stops at, so states are saved during the last
        // part of this frame's run.
        reached = std::min(expected - 1, m_currentStep + MAX_RUNS_PER_FRAME);
    }
    return reached - Kestrel::RollbackBuffer::s_rollbackBufferSize;
}

void EmulatorCore::OnlineUpdate()
{
    std::int32_t expected = GetExpectedStep();
    if (m_state < GameState::FRAME_CATCHUP) {
        // The server was silent too long: the game stops at once.
        return;
    }
    // Here, not in Update: the messages delivered since, up to the heartbeat reply that
    // may have ended a stall, are taken in before any step runs.
    ProcessInputQueue();
    if (!ClockKnown() || m_relearningClock) {
        // Until a heartbeat reply the room's clock is unknown: no step may run.
        ++m_skippedFrames;
        return;
    }
    if (m_saveFailed) {
        FitStateBuffers();
    }
    m_clientFrameOffset = m_currentStep - expected;
    m_rollbackBuffer->SetSaveThreshold(SaveThreshold(expected));
    if (m_requestRollback) {
        ++m_replayFrames;
        m_requestRollback = false;
        CountReplay(m_currentStep - m_rollbackTarget);
        ReplaySteps(m_rollbackTarget, m_currentStep);
    }
    JudgeHeldVerdict();
    if (m_state < GameState::FRAME_CATCHUP) {
        // A repair began: no step runs until the room's state has come.
        return;
    }
    CatchUp(expected);
    if (m_clientFrameOffset > 0) {
        ++m_skippedFrames;
    } else {
        RunFrame(m_currentStep, true, true);
    }
    if (m_state == GameState::STARTED && m_restoreRequested && m_rollbackBuffer->HasData()) {
        m_restoreRequested = false;
        if (!m_buildingRestore->load()) {
            m_buildingRestore->store(true);
            StartRestoreBuild();
        }
    }
    if (m_state == GameState::STARTED) {
        SendSettledHash();
    }
    RecordSettledSteps();
}

// A small lag is left alone in normal play. Outside STARTED even a small one goes through
// SilentCatchup, because AfterCatchup is what switches the game to STARTED.
void EmulatorCore::CatchUp(std::int32_t expected)
{
    if (m_clientFrameOffset < -THRESHOLD_BIG_CATCHUP) {
        BigCatchup(expected);
    } else if (m_clientFrameOffset < -THRESHOLD_SMALL_CATCHUP || m_state != GameState::STARTED) {
        SilentCatchup(expected);
    }
}

void EmulatorCore::BigCatchup(std::int32_t expected)
{
    ++m_bigCatchups;
    // The work per frame is capped, so a long way to catch up is spread over many frames. The
    // target stays one short of the expected step, which OnlineUpdate then runs visibly.
    std::int32_t target = std::min(expected - 1, m_currentStep + MAX_RUNS_PER_FRAME);
    while (m_currentStep < target) {
        RunFrame(m_currentStep, false, false);
    }
    AfterCatchup(expected);
}

void EmulatorCore::SilentCatchup(std::int32_t expected)
{
    ++m_silentCatchups;
    // This loop has no cap of its own. CatchUp keeps it short by sending lags above
    // THRESHOLD_BIG_CATCHUP to BigCatchup.
    while (m_currentStep < expected - 1) {
        RunFrame(m_currentStep, false, true);
    }
    AfterCatchup(expected);
}

// Measures the lag again after the extra steps, since OnlineUpdate goes on to use the new offset.
// A lag that is now small starts normal play, one of more than MAX_RUNS_PER_FRAME steps goes back
// to catching up, and anything between keeps the current state.
void EmulatorCore::AfterCatchup(std::int32_t expected)
{
    m_clientFrameOffset = m_currentStep - expected;
    if (m_state != GameState::STARTED && m_clientFrameOffset >= -THRESHOLD_SMALL_CATCHUP) {
        SetState(GameState::STARTED);
    } else if (m_clientFrameOffset <= -(MAX_RUNS_PER_FRAME + 1)) {
        SetState(GameState::FRAME_CATCHUP);
    }
}

void EmulatorCore::ReplaySteps(std::int32_t oldStep, std::int32_t startingStep)
{
    if (oldStep >= startingStep) {
        return;
    }
    const Kestrel::RollbackFrameData* saved = m_rollbackBuffer->Rollback(oldStep);
    if (!saved) {
        return;
    }
    std::int32_t counter = saved->m_step;
    if (!m_core->Unserialize(saved->m_data)) {
        OakUtils::LogError("The core refused the saved state of step " + std::to_string(counter));
        RaiseFatalError(static_cast<std::int32_t>(ClientErrorType::UnableToRollbackToRequiredFrame));
        return;
    }
    // A replay from a kept older state (a late joiner's) runs steps already recorded
    // again, with other input: the recording goes on from the state it starts from.
    if (m_recording && m_recording->IsStarted() && counter < m_recording->NextStep()) {
        RecordFrom(counter, saved->m_data);
    }
    // The state just loaded is the one kept for this step: it stays, and is not saved again.
    RunStep(counter, false, false);
    while (counter < startingStep) {
        if (!m_rollbackBuffer->RequiresRollback(counter)) {
            RehashUnsavedStep(counter);
        }
        RunFrame(counter, false, false);
    }
}

// A replay from a state older than those saved (input later than the ring reaches, from
// a kept older state) runs steps whose states are not saved: a hashed one among them
// that is still wanted is hashed as it passes.
void EmulatorCore::RehashUnsavedStep(std::int32_t step)
{
    if (!RecordingWants(step) && !WasSent(step)) {
        return;
    }
    m_rehashState.resize(static_cast<std::size_t>(m_serialSize));
    if (m_core->Serialize(m_rehashState)) {
        KeepHash(step, Kestrel::StateHash::Of(m_rehashState));
    }
}

void EmulatorCore::ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> data)
{
    switch (message) {
    case Kestrel::ID::LaunchDataSync:
        if (m_state == GameState::REMOTE_DATA_SYNC && !m_restoreReady) {
            LaunchDataSync(data);
        }
        break;
    case Kestrel::ID::RequestRestoreFrame:
        if (m_hasRestoreData && !m_buildingRestore->load()) {
            m_restoreRequested = true;
        }
        break;
    case Kestrel::ID::ErrorGameOldData:
        RaiseFatalError(static_cast<std::int32_t>(ClientErrorType::ServerReceivedOldInputData));
        break;
    case Kestrel::ID::ErrorGameIncorrectPlayer:
        RaiseFatalError(static_cast<std::int32_t>(ClientErrorType::SendingInfoAsAnotherPlayer));
        break;
    case Kestrel::ID::ErrorHashFailed:
        HoldVerdict(data);
        break;
    case Kestrel::ID::HeartBeatReply:
        HeartbeatReply(data);
        break;
    case Kestrel::ID::InputSync:
        if (std::optional<Kestrel::InputSync> sync = Kestrel::InputSync::FromBytes(data)) {
            std::lock_guard lock(m_inputQueueMutex);
            m_inputQueue.push_back(sync->input);
        }
        break;
    default:
        break;
    }
}

void EmulatorCore::RequestLaunchData()
{
    ++m_launchDataRequests;
    m_launchDataAskedAt = ClockNow();
    SendToServer(Kestrel::ID::RequestLaunchData);
}

// Launch data that cannot be used is asked for again, a few times, and then the game ends:
// the joiner never waits without an end.
void EmulatorCore::LaunchDataLost()
{
    if (m_launchDataRequests < MAX_LAUNCH_DATA_REQUESTS) {
        RequestLaunchData();
        return;
    }
    OakUtils::LogError("No usable launch data after " + std::to_string(m_launchDataRequests) + " requests");
    GameFatalError(static_cast<std::int32_t>(ClientErrorType::ConnectionTooUnstable));
}

void EmulatorCore::LaunchDataSync(std::span<const std::uint8_t> data)
{
    std::optional<Kestrel::LaunchDataSync> launch = Kestrel::LaunchDataSync::FromBytes(data);
    if (!launch || launch->restoreStep > MAX_STEP) {
        OakUtils::LogError("Malformed launch data from the server was dropped");
        LaunchDataLost();
        return;
    }
    if (launch->HasRestoreState()) {
        std::vector<std::uint8_t> state(static_cast<std::size_t>(m_serialSize));
        if (!Kestrel::LZF::Decompress(launch->restoreData, state)) {
            OakUtils::LogError("Launch data from the server was dropped: its saved state of step " + std::to_string(launch->restoreStep) +
                               " does not decompress to this game's state size of " + std::to_string(m_serialSize) + " bytes");
            LaunchDataLost();
            return;
        }
        m_fullRestoreState = std::move(state);
    } else {
        m_fullRestoreState.reset();
    }
    m_restoreInput = std::move(launch->input);
    m_fullRestoreFrame = launch->restoreStep;
    m_restoreReady = true;
}

void EmulatorCore::ApplyLaunchData()
{
    if (m_fullRestoreState) {
        m_inputStack->CreateInputStack(m_restoreInput, m_fullRestoreFrame);
        if (!m_core->Unserialize(*m_fullRestoreState)) {
            OakUtils::LogError("The core refused the room's saved state of step " + std::to_string(m_fullRestoreFrame));
            GameFatalError(static_cast<std::int32_t>(ClientErrorType::FailedToLoadRom));
            return;
        }
        // Input for the steps just after it may still be on its way when the first
        // catch-up has run past them: a replay must be able to start from here.
        m_rollbackBuffer->KeepOldState(m_fullRestoreFrame, *m_fullRestoreState);
        m_currentStep = m_fullRestoreFrame;
        RecordFrom(m_currentStep, *m_fullRestoreState);
    } else {
        m_inputStack->CreateInputStack(m_restoreInput, 0);
        if (m_currentStep != 0) {
            // A repair without a saved state: the room's game starts over from step 0.
            m_core->ResetGame();
            m_currentStep = 0;
        }
        RecordFrom(0, {});
    }
    // Rebuilding the input of a game that had run further asks for replays of steps
    // that, restored, have not run yet.
    m_requestRollback = false;
    SetState(GameState::FRAME_CATCHUP);
    m_fullRestoreState.reset();
    m_restoreInput.clear();
    m_restoreReady = false;
    if (m_syncCheck.IsRepairing()) {
        m_syncCheck.Repaired();
        SessionData::QueueMessage("The game was resynchronised with the room from step " + std::to_string(m_currentStep) + ".");
    }
}

// Once a second the hash of the newest settled step's state goes to the server, which
// compares the players'; spectators are not compared and send none.
void EmulatorCore::SendSettledHash()
{
    std::optional<std::int32_t> due = m_syncCheck.DueStep(m_currentStep, m_inputLatencyFrames);
    if (!due || !m_session->IsPlayerActive()) {
        return;
    }
    std::optional<std::uint32_t> stateHash = m_rollbackBuffer->HashOf(*due);
    if (!stateHash) {
        return;
    }
    Kestrel::SendSyncHash hash;
    hash.syncHash = static_cast<std::int32_t>(*stateHash);
    hash.syncFrame = *due;
    // Encoded in place, as input is: a displayed frame allocates nothing.
    std::array<std::uint8_t, SYNC_HASH_SIZE> bytes{};
    hash.EncodeInto(bytes, 0);
    SendToServer(bytes);
    m_syncCheck.HashSent(*due, static_cast<std::uint32_t>(hash.syncHash));
}

// The server's verdict comes on the heels of input the room relayed before it, which may
// put the hash right once its replay has run: the verdict is judged after the replay of
// the next frame advance.
void EmulatorCore::HoldVerdict(std::span<const std::uint8_t> data)
{
    std::optional<Kestrel::ErrorHashFailed> failed = Kestrel::ErrorHashFailed::FromBytes(data);
    if (!failed || m_state < GameState::FRAME_CATCHUP) {
        return;
    }
    // One at a time: one held already is judged now.
    JudgeHeldVerdict();
    m_heldVerdict = *failed;
}

void EmulatorCore::JudgeHeldVerdict()
{
    std::optional<Kestrel::ErrorHashFailed> failed = std::exchange(m_heldVerdict, std::nullopt);
    if (!failed || m_state < GameState::FRAME_CATCHUP) {
        return;
    }
    // A replay since the hash was sent may have given the step's saved state another.
    if (WasSent(failed->frameNumber)) {
        if (std::optional<std::uint32_t> hash = m_rollbackBuffer->HashOf(failed->frameNumber)) {
            m_syncCheck.Corrected(failed->frameNumber, *hash);
        }
    }
    switch (m_syncCheck.HashFailed(failed->frameNumber, static_cast<std::uint32_t>(failed->expectedHash), ClockNow())) {
    case SyncCheck::Action::Ignore:
        break;
    case SyncCheck::Action::GiveUp:
        OakUtils::LogError("This game differs from the room's again at step " + std::to_string(failed->frameNumber) + " after " +
                           std::to_string(SyncCheck::MAX_FAILED_REPAIRS) + " repairs within a minute");
        RaiseFatalError(static_cast<std::int32_t>(ClientErrorType::GameOutOfSync));
        break;
    case SyncCheck::Action::Repair:
        Resynchronise(failed->frameNumber);
        break;
    }
}

// The game has drifted from the room's: it stops at once, drops every state it saved,
// and starts again from a playing client's state, as a client joining late does.
void EmulatorCore::Resynchronise(std::int32_t step)
{
    OakUtils::LogWarning("This game differs from the room's at step " + std::to_string(step) + "; asking for the room's state");
    m_rollbackBuffer = std::make_unique<Kestrel::RollbackBuffer>(static_cast<std::size_t>(m_serialSize));
    m_requestRollback = false;
    m_restoreRequested = false;
    // The server no longer asks this client for restore frames; it offers them again
    // once it holds states of the room's game.
    m_hasRestoreData = false;
    SetState(GameState::REMOTE_DATA_SYNC);
}

void EmulatorCore::ProcessInputQueue()
{
    {
        // The two buffers change places: what arrives meanwhile goes to the other one.
        std::lock_guard lock(m_inputQueueMutex);
        m_inputQueue.swap(m_inputBatch);
    }
    for (const Kestrel::InputData& record : m_inputBatch) {
        if (record.slot >= InputStack::PLAYER_COUNT) {
            OakUtils::LogError("Input from the server for slot " + std::to_string(record.slot) + " was dropped: there are " +
                               std::to_string(InputStack::PLAYER_COUNT) + " slots");
            continue;
        }
        m_inputStack->SubmitInput(record);
    }
    m_inputBatch.clear();
}

void EmulatorCore::StartRestoreBuild()
{
    // The worker has a copy: the main thread reuses this entry for the next saved state.
    const Kestrel::RollbackFrameData& oldest = *m_rollbackBuffer->OldestState();
    ++m_restoreFramesServed;
    Kestrel::RestoreFrame frame;
    frame.step = oldest.m_step;
    auto build = [server = m_server, busy = m_buildingRestore, frame, state = oldest.m_data]() mutable {
        // Whatever happens here, the flag is cleared: else no restore frame is built again
        // and teardown waits for ever.
        struct Done {
            std::shared_ptr<std::atomic<bool>> busy;
            ~Done()
            {
                busy->store(false);
                busy->notify_all();
            }
        } done{busy};
        frame.data = Kestrel::LZF::Compress(state);
        server->SendMessage(frame.Encode());
    };
    if (!Oak::Engine::Current().Pool().QueueUserWorkItem(std::move(build))) {
        m_buildingRestore->store(false);
    }
}

void EmulatorCore::CountReplay(std::int32_t depth)
{
    std::int64_t second = ClockNow() / TICKS_PER_SECOND;
    ReplaysInSecond& bucket = m_recentReplays[static_cast<std::size_t>(second) % m_recentReplays.size()];
    if (bucket.second != second) {
        bucket = {second, 0};
    }
    ++bucket.count;
    m_deepestReplay = std::max(m_deepestReplay, depth);
}

NetworkFigures EmulatorCore::Figures() const
{
    NetworkFigures figures;
    figures.online = m_online;
    figures.frameMilliseconds = Oak::Time::SmoothDeltaTime() * 1000.0f;
    figures.coreStepMilliseconds = m_coreStepMilliseconds;
    if (!m_online || !m_server) {
        return figures;
    }
    figures.server = m_server->Describe();
    figures.lastRoundTrip = m_server->LastPing();
    figures.averageRoundTrip = m_server->AveragePing();
    figures.clockOffsetMilliseconds = m_server->ServerClockOffset() / (TICKS_PER_SECOND / 1000);
    figures.inputLatency = m_inputLatencyFrames;
    figures.stepsAhead = m_clientFrameOffset;
    std::int64_t second = ClockNow() / TICKS_PER_SECOND;
    for (const ReplaysInSecond& bucket : m_recentReplays) {
        if (bucket.second > second - static_cast<std::int64_t>(m_recentReplays.size())) {
            figures.rollbacksLastMinute += bucket.count;
        }
    }
    figures.deepestReplay = m_deepestReplay;
    figures.bigCatchups = m_bigCatchups;
    figures.silentCatchups = m_silentCatchups;
    figures.restoreFramesServed = m_restoreFramesServed;
    figures.hashesSent = m_syncCheck.HashesSent();
    figures.hashesDiffered = m_syncCheck.HashesFailed();
    figures.repairs = m_syncCheck.Repairs();
    return figures;
}

void EmulatorCore::SendToServer(std::uint8_t messageType)
{
    m_server->SendMessage(messageType);
}

void EmulatorCore::SendToServer(std::span<const std::uint8_t> encodedMessage)
{
    m_server->SendMessage(encodedMessage);
}

void EmulatorCore::RaiseFatalError(std::int32_t code) const
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(EventIndex::GAME_FATAL_ERROR, code);
    }
}

void EmulatorCore::RenderCallback(std::span<const std::uint8_t> screenData)
{
    Libretro::Display* display = m_display.Get();
    if (!display || !m_renderEnabled) {
        return;
    }
    const Libretro::Screen& screen = m_core->Screen;
    display->RenderCallback(screenData, screen.Width, screen.Height, screen.DataPitch, screen.AspectRatio(), screen.PixelFormat,
                            screen.Rotation());
}

void EmulatorCore::AudioCallback(std::span<const Libretro::AudioSample> samples)
{
    Libretro::Speaker* speaker = m_speaker.Get();
    if (!speaker) {
        return;
    }
    // Done once, on the first sound from the core, using its sample rate and frame rate and the
    // device's sample rate.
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
    // Asks for m_inputStep, not m_currentStep: during a replay the step being run lies behind the
    // live one.
    return m_inputStack->QueryInput(m_inputStep, e.m_port, static_cast<std::int32_t>(e.m_button));
}

double EmulatorCore::AnalogueJoypadCallback(Libretro::AnalogJoypadEvent e)
{
    return DigitalStick::Axis(e, [&](Libretro::JoypadButton button) {
        return m_inputStack->QueryInput(m_inputStep, e.m_port, static_cast<std::int32_t>(button));
    });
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
    // Only the sign counts: 1 passes true, while 0 and -1 pass false.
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
    if (m_fatalError) {
        OakUtils::LogWarning("Client error " + std::to_string(syncError) + " after the game had already ended with " +
                             std::to_string(*m_fatalError));
        return;
    }
    m_fatalError = syncError;
    m_state = GameState::INACTIVE;
    if (m_server && m_server->Exists() && m_server->IsConnected()) {
        SendToServer(Kestrel::ID::LeaveGame);
    }
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerErrorMessageDialog(syncError);
    }
}

void EmulatorCore::Quit()
{
    if (m_server && m_server->Exists() && m_server->IsConnected()) {
        SendToServer(Kestrel::ID::LeaveGame);
    }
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
    // Shows the expected step as seconds at 60 steps each, so step 5400 reads 90.00.
    std::snprintf(uptime, sizeof uptime, "%.2f", static_cast<float>(GetExpectedStep()) / 60.0f);
    float frameSeconds = Oak::Time::SmoothDeltaTime();
    // The frame time may be zero, which would make the division meaningless; the overlay then
    // shows 0.
    int framesPerSecond = frameSeconds > 0.0f ? static_cast<int>(1.0f / frameSeconds) : 0;
    std::string text = "FR: " + std::to_string(framesPerSecond) + "fps\n" + "UP: " + uptime + "s\n";
    if (m_online) {
        text += "IL: " + std::to_string(m_inputLatencyFrames) + "F\n" + "CP: " + std::to_string(m_server->LastPing()) + "ms\n" +
                "SC: " + std::to_string(m_silentCatchups) + "\n" + "BC: " + std::to_string(m_bigCatchups) + "\n" +
                "SS: " + std::to_string(m_serialSize / 1024) + "kb";
    }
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
    Oak::Analytics::LevelEnd(m_romName);
    if (m_recording) {
        m_recording->Finish();
        m_recording.reset();
    }
    if (m_callbacksAttached) {
        DetachCallbacks();
    }
    m_core->Shutdown();
    RemoveListeners();
    if (m_online) {
        DetachFromServer();
    }
}

void EmulatorCore::DetachFromServer()
{
    if (m_session) {
        m_session->Shutdown();
    }
    if (m_server && m_server->Exists()) {
        m_server->DetachMessages(this);
    }
    // The restore-frame worker sends through the server manager, which must outlive it.
    while (m_buildingRestore->load()) {
        // Sleeps until the worker lowers the flag and notifies; the loop then checks the flag
        // again before moving on.
        m_buildingRestore->wait(true);
    }
}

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
#include "net/InputData.h"
#include "net/messages/ErrorHashFailed.h"
#include "netplay/GameState.h"
#include "netplay/InputStack.h"
#include "netplay/InputStackParent.h"
#include "netplay/NetworkFigures.h"
#include "netplay/ReplayWriter.h"
#include "netplay/RollbackBuffer.h"
#include "netplay/ServerLink.h"
#include "netplay/SessionData.h"
#include "netplay/SyncCheck.h"
#include "shell/ClientErrorType.h"
#include "shell/EventIndex.h"
#include "shell/PendingGameInformation.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The game screen's frame loop: owns the emulator core for one game, loads it, runs it
// one frame step at a time after every component has updated, answers its input
// questions from the input stack, and passes its picture to the display and its sound
// to the speaker. Offline exactly one step runs per displayed frame. Online the server's
// clock says how many steps run, late input is repaired by loading an earlier saved
// state and replaying, a client joining late starts from a running client's state, and
// a client already playing supplies that state, compressed on a worker thread.
class EmulatorCore : public Oak::Component, public InputStackParent {
public:
    static constexpr std::int32_t FIXED_FPS = 60;
    static constexpr std::int32_t RENDER_FPS = 60;
    static constexpr std::int32_t MAX_RUNS_PER_FRAME = 100;
    static constexpr std::int32_t THRESHOLD_BIG_CATCHUP = 15;
    static constexpr std::int32_t THRESHOLD_SMALL_CATCHUP = 1;
    static constexpr float DISCONNECT_TIMEOUT_SECS = 8.0f;
    // How far the game's clock may run past the last sign of life from the server.
    static constexpr std::int64_t ALLOWED_TIME_MARGIN_TICKS = 30'000'000;
    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    // The network panel counts the rollbacks of this many last seconds.
    static constexpr std::size_t FIGURES_WINDOW_SECONDS = 60;
    static constexpr float CORE_TIME_SMOOTHING = 0.05f;
    // A frame this long after the one before means the process stood still (a phone
    // asleep, a stopped process): the room's clock must be learnt again.
    static constexpr std::int64_t STALL_TICKS = TICKS_PER_SECOND;
    // Steps are kept within this of 0, so that no offset, margin or catch-up target
    // added to one overflows.
    static constexpr std::int32_t MAX_STEP = std::numeric_limits<std::int32_t>::max() / 2;
    // A joiner asks this many times for launch data it can use, then gives up.
    static constexpr std::int32_t MAX_LAUNCH_DATA_REQUESTS = 5;
    // How long it waits for an answer before it asks again.
    static constexpr std::int64_t LAUNCH_DATA_WAIT_TICKS = 20 * TICKS_PER_SECOND;
    // Played when the game screen starts without a flow manager, during development.
    static constexpr const char* DEVELOPMENT_ROM = "roms/development.zip";
    // Recordings of games, in the data folder.
    static constexpr const char* REPLAY_FOLDER = "replays";
    // Remote input records one frame holds without growing its queue.
    static constexpr std::size_t INPUT_QUEUE_CAPACITY = 256;
    static constexpr std::size_t INPUT_SYNC_SIZE = 7;
    static constexpr std::size_t SYNC_HASH_SIZE = 9;

    // Scene data: the objects of the game screen this loop feeds; each may be absent.
    void SetTouchGroup(Oak::GameObject* touchGroup) { m_touchGroup = touchGroup; }
    void SetSpeaker(Libretro::Speaker* speaker) { m_speaker = speaker; }
    void SetDisplay(Libretro::Display* display) { m_display = display; }
    void SetDebugOutput(Oak::Text* debugOutput) { m_debugOutput = debugOutput; }
    // Called after every step that ran, with that step, for tools that follow a game step
    // by step (a desync log, the end-to-end tests); a replayed step is reported again.
    using StepObserver = std::function<void(std::int32_t step)>;
    void SetStepObserver(StepObserver observer) { m_stepObserver = std::move(observer); }
    // The connection an online game uses; the server manager when none is given.
    void SetServerLink(std::shared_ptr<ServerLink> server) { m_server = std::move(server); }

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

    // The online path's hooks.
    void OnlineUpdate();
    void ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> data);
    void ProcessInputQueue();
    void ReplaySteps(std::int32_t oldStep, std::int32_t startingStep);

    GameState GetState() const { return m_state; }
    std::int32_t GetInputLatencyFrames() const { return m_inputLatencyFrames; }
    std::int32_t BigCatchups() const { return m_bigCatchups; }
    std::int32_t SilentCatchups() const { return m_silentCatchups; }
    std::int32_t SkippedFrames() const { return m_skippedFrames; }
    std::int32_t ReplayFrames() const { return m_replayFrames; }
    std::int32_t ClientFrameOffset() const { return m_clientFrameOffset; }
    bool IsBuildingRestore() const { return m_buildingRestore->load(); }
    // The sync hashes sent and the repairs made.
    const SyncCheck& GetSyncCheck() const { return m_syncCheck; }
    // The figures the network panel shows.
    NetworkFigures Figures() const;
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
    using Listener = void (EmulatorCore::*)(std::int32_t);
    static constexpr std::pair<EventIndex, Listener> LISTENERS[] = {
        {EventIndex::GAME_FATAL_ERROR, &EmulatorCore::GameFatalError},
        {EventIndex::SETTING_UPDATED, &EmulatorCore::OnSettingUpdated},
        {EventIndex::GAME_SLOT_TAKEN, &EmulatorCore::InputSlotTaken},
        {EventIndex::GAME_SWAP_TO_SPECTATE, &EmulatorCore::InputSwapToSpectate},
        {EventIndex::GAME_INPUT_PAUSE_STACK, &EmulatorCore::InputPauseStack},
    };

    static std::vector<Kestrel::InputData> Reserved(std::size_t capacity)
    {
        std::vector<Kestrel::InputData> records;
        records.reserve(capacity);
        return records;
    }
    bool CreateCore(const Libretro::LibretroDirs& dirs);
    void RegisterListeners();
    void RemoveListeners();
    void ReadDebugSetting();
    void ApplyApplicationSettings();
    void AttachCallbacks();
    void DetachCallbacks();
    void OfflineUpdate();
    // RunFrame without saving the state first.
    void RunStep(std::int32_t& frameCounter, bool render, bool audio);
    void UpdateDebugOverlay();
    void ShowTouchGroup(bool show);
    void FailedToLoad();
    void ShowErrorDialog(ClientErrorType error);
    bool StartOnline(const PendingGameInformation& game);
    void EnterOnlineGame();
    std::int64_t ClockNow() const;
    std::int32_t StepAt(std::int64_t tick) const;
    // Whether a heartbeat reply has told this client the server's clock.
    bool ClockKnown() const;
    // Whether the clock runs on the server's word: known, not learnt again after a stall,
    // and not held at the margin past the server's last reply. Input is sampled only then,
    // else it would be stamped for a step the room's clock has long passed.
    bool ClockLive() const;
    void NoticeStall();
    void HeartbeatReply(std::span<const std::uint8_t> data);
    std::int32_t SaveThreshold(std::int32_t expected) const;
    void CatchUp(std::int32_t expected);
    void BigCatchup(std::int32_t expected);
    void SilentCatchup(std::int32_t expected);
    void AfterCatchup(std::int32_t expected);
    void RequestLaunchData();
    void LaunchDataLost();
    void LaunchDataSync(std::span<const std::uint8_t> data);
    void ApplyLaunchData();
    void StartRestoreBuild();
    void SendSettledHash();
    void HoldVerdict(std::span<const std::uint8_t> data);
    void JudgeHeldVerdict();
    void Resynchronise(std::int32_t step);
    void RehashUnsavedStep(std::int32_t step);
    void StartRecording(const std::string& romPath);
    void RecordSettledSteps();
    // The hash of a second's step for the recording, or none.
    std::optional<std::uint32_t> SettledHashOf(std::int32_t step);
    bool RecordingWants(std::int32_t step) const;
    // Whether a hash of `step` is among those sent lately.
    bool WasSent(std::int32_t step) const;
    void SettleHash(std::int32_t step);
    void KeepHash(std::int32_t step, std::uint32_t hash);
    void RecordFrom(std::int32_t step, std::span<const std::uint8_t> state);
    ReplayFormat::Words InputWords(std::int32_t step) const;
    void SaveState(std::int32_t step);
    void FitStateBuffers();
    // A replay of `depth` steps began, for the network panel.
    void CountReplay(std::int32_t depth);
    void SendToServer(std::uint8_t messageType);
    void SendToServer(std::span<const std::uint8_t> encodedMessage);
    void RaiseFatalError(std::int32_t code) const;
    void DetachFromServer();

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
    // The clock at the last frame, and when the last stall ended; until a reply to a
    // heartbeat sent after it arrives, no step runs and no input is sampled: the input of
    // the room for the steps slept through comes in first.
    std::int64_t m_lastFrameTick = 0;
    std::int64_t m_resumedAt = 0;
    bool m_relearningClock = false;
    std::unique_ptr<InputStack> m_inputStack;
    std::int32_t m_inputLatencyFrames = 1;
    bool m_online = false;
    bool m_debugEnabled = false;
    bool m_audioEnabled = false;
    bool m_renderEnabled = false;
    std::unique_ptr<Kestrel::RollbackBuffer> m_rollbackBuffer;
    bool m_requestRollback = false;
    std::int32_t m_rollbackTarget = 0;
    bool m_restoreRequested = false;
    // Shared with the worker that builds a restore frame, which clears it when done: the
    // worker holds it too, so it can still wake the teardown that waits for it.
    std::shared_ptr<std::atomic<bool>> m_buildingRestore = std::make_shared<std::atomic<bool>>(false);
    bool m_hasRestoreData = false;
    bool m_restoreReady = false;
    std::vector<Kestrel::InputData> m_restoreInput;
    std::int32_t m_fullRestoreFrame = 0;
    // The launch data's core state, decompressed and checked against the state size when
    // it arrived; none when the room had no saved state yet.
    std::optional<std::vector<std::uint8_t>> m_fullRestoreState;
    std::int64_t m_serverStartTick = 0;
    bool m_callbacksAttached = false;
    bool m_speakerCalibrated = false;
    std::int32_t m_serialSize = 0;
    // A state could not be saved since the buffers were made: the core's state grew.
    bool m_saveFailed = false;
    std::int32_t m_launchDataRequests = 0;
    std::int64_t m_launchDataAskedAt = 0;
    // The client error that ended the game; later ones are only logged.
    std::optional<std::int32_t> m_fatalError;
    std::int32_t m_bigCatchups = 0;
    std::int32_t m_silentCatchups = 0;
    std::int32_t m_skippedFrames = 0;
    std::int32_t m_replayFrames = 0;
    std::int32_t m_clientFrameOffset = 0;
    // Replays begun in each of the last seconds, by the second of the clock they began in.
    struct ReplaysInSecond {
        std::int64_t second = -1;
        std::int32_t count = 0;
    };
    std::array<ReplaysInSecond, FIGURES_WINDOW_SECONDS> m_recentReplays{};
    std::int32_t m_deepestReplay = 0;
    std::int32_t m_restoreFramesServed = 0;
    // The core's time for one step, smoothed over the last few dozen.
    float m_coreStepMilliseconds = 0.0f;
    // Remote input as it arrives, and the batch the frame takes from it; both keep their
    // room, so that input arriving costs no allocation.
    std::vector<Kestrel::InputData> m_inputQueue = Reserved(INPUT_QUEUE_CAPACITY);
    std::vector<Kestrel::InputData> m_inputBatch = Reserved(INPUT_QUEUE_CAPACITY);
    std::mutex m_inputQueueMutex;
    std::shared_ptr<ServerLink> m_server;
    std::unique_ptr<SessionData> m_session;
    StepObserver m_stepObserver;
    SyncCheck m_syncCheck;
    // The server's last verdict on a sync hash, until the frame advance's replay has run.
    std::optional<Kestrel::ErrorHashFailed> m_heldVerdict;
    // A hashed step's state that a replay passes without saving it.
    std::vector<std::uint8_t> m_rehashState;
    // Null when games are not recorded or the file could not be made.
    std::unique_ptr<ReplayWriter> m_recording;
    std::vector<std::uint8_t> m_recordedState;
    // The hashes of the last two seconds' steps whose states left the ring, or were never
    // saved, before they were recorded; by the second counted from step 0, even and odd.
    struct RecordedHash {
        std::int32_t step = -1;
        std::uint32_t hash = 0;
    };
    std::array<RecordedHash, 2> m_recordedHashes{};
    RecordedHash& RecordedHashOf(std::int32_t step)
    {
        return m_recordedHashes[static_cast<std::size_t>(step / ReplayWriter::STEPS_PER_RECORD) % m_recordedHashes.size()];
    }
};

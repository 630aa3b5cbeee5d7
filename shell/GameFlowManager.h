#pragma once

#include "engine/Clock.h"
#include "net/messages/JoinRoomSuccess.h"
#include "shell/FlowState.h"
#include "shell/MonoSingleton.h"
#include "shell/PendingGameInformation.h"
#include "shell/TriggeredMenuType.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Decides which screen the program shows. Any component may request a flow state; once
// all components have updated in a frame, the manager unloads the old screen and any
// open popup and loads the new screen, once, for the last request. It also carries the
// game from the menu to the game screen, opens the settings and error popups, and
// restarts the program when it comes back after a long time in the background.
class GameFlowManager : public MonoSingleton<GameFlowManager> {
public:
    static constexpr const char* SETTINGS_SCENE = "SettingsScreen";
    static constexpr const char* POPUP_MENUS_SCENE = "PopupMenus";
    static constexpr const char* ERROR_DIALOG_SCENE = "ErrorMessageDialog";
    static constexpr std::array<const char*, 3> POPUP_SCENES = {SETTINGS_SCENE, POPUP_MENUS_SCENE, ERROR_DIALOG_SCENE};
    // A longer absence restarts the program.
    static constexpr std::chrono::seconds RESTART_AFTER_BACKGROUND{15};

    // How many supported ROM sets the ROM folder holds.
    using RomCounter = std::function<std::int32_t()>;

    // The scene that shows a state; empty for Inactive.
    static std::string_view SceneOf(FlowState state);

    // Scene data: where the first state's ROM count comes from. Without one, no ROM set
    // counts as found.
    void SetRomCounter(RomCounter counter) { m_romCounter = std::move(counter); }

    void RequestFlowState(FlowState newState) { m_nextState = newState; }
    FlowState CurrentFlowState() const { return m_currentState; }
    FlowState NextFlowState() const { return m_nextState; }

    // The caller then requests Game.
    void QueuePendingOfflineGame(const std::string& romName, const std::string& romPath);
    // `serverStartTick`: the room's start converted to this client's UTC clock.
    void QueuePendingOnlineGame(const Kestrel::JoinRoomSuccess& joinedGameInfo, const std::string& romPath,
                                std::int64_t serverStartTick);
    // The pending game, once: it is cleared here.
    std::optional<PendingGameInformation> ConsumePendingGameData();
    bool HasPendingGame() const { return m_pendingGameState.has_value(); }

    // Opens "SettingsScreen" on that page; a value that names no page is only stored.
    void TriggerPopupMenu(std::int32_t menuType);
    void TriggerErrorMessageDialog(std::int32_t errorType);

    TriggeredMenuType NextMenuType = TriggeredMenuType::SystemSettings;
    std::int32_t NextErrorDialogType = 0;

protected:
    void Awake() override;
    // The switch, after every component has updated.
    void LateUpdate() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    bool IsLiveInstance() const { return Instance() == this; }
    void UnloadScreenAndPopups();

    FlowState m_currentState = FlowState::Inactive;
    FlowState m_nextState = FlowState::Inactive;
    std::optional<PendingGameInformation> m_pendingGameState;
    // Real time since the engine started.
    Oak::Clock::Duration m_lostFocusTime{0};
    RomCounter m_romCounter;
};

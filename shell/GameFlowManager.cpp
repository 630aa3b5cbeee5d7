/*
 * Holds a current and a requested flow state and brings them together in LateUpdate, by unloading
 * the old screen's scene with any popups and loading the new one additively. Awake makes the first
 * request from the ROM count. A pending game is stored before Game is requested, and
 * ConsumePendingGameData hands it over once. Popups are loaded directly, without a state change,
 * and go at the next switch. Return from a long absence is passed to KestrelLoader, and no switch
 * happens while that restarts.
 */
#include "shell/GameFlowManager.h"

#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "engine/Time.h"
#include "shell/KestrelLoader.h"

#include <algorithm>

std::string_view GameFlowManager::SceneOf(FlowState state)
{
    switch (state) {
    case FlowState::RomSelector: return "RomLocator";
    case FlowState::Connection: return "ServerConnect";
    case FlowState::Menu: return "Menu";
    case FlowState::Game: return "Game";
    case FlowState::Inactive: break;
    }
    return {};
}

void GameFlowManager::Awake()
{
    MonoSingleton::Awake();
    m_currentState = FlowState::Inactive;
    std::int32_t foundRoms = m_romCounter ? m_romCounter() : 0;
    // This differs from the Inactive set above, so the first switch has a screen to load:
    // "RomLocator" for 0 ROM sets, "ServerConnect" for 3.
    m_nextState = foundRoms <= 0 ? FlowState::RomSelector : FlowState::Connection;
    m_lostFocusTime = Oak::Time::RealtimeExact();
}

void GameFlowManager::QueuePendingOfflineGame(const std::string& romName, const std::string& romPath)
{
    PendingGameInformation game;
    game.m_romName = romName;
    game.m_romPath = romPath;
    // An offline game has one player, in slot 0, and counts its start from the moment of this
    // call.
    game.m_playerSlots = {0};
    game.m_serverStartTick = Oak::Time::UtcNowTicks();
    game.m_online = false;
    m_pendingGameState = std::move(game);
}

void GameFlowManager::QueuePendingOnlineGame(const Kestrel::JoinRoomSuccess& joinedGameInfo, const std::string& romPath,
                                             std::int64_t serverStartTick)
{
    PendingGameInformation game;
    game.m_roomID = joinedGameInfo.roomID;
    game.m_hostClientID = joinedGameInfo.hostClientID;
    game.m_romName = joinedGameInfo.romName;
    game.m_romPath = romPath;
    game.m_playerSlots = joinedGameInfo.playerSlots;
    game.m_numSpectators = joinedGameInfo.numSpectators;
    game.m_roomFlags = joinedGameInfo.roomFlags;
    game.m_serverStartTick = serverStartTick;
    game.m_online = true;
    m_pendingGameState = std::move(game);
}

std::optional<PendingGameInformation> GameFlowManager::ConsumePendingGameData()
{
    return std::exchange(m_pendingGameState, std::nullopt);
}

void GameFlowManager::TriggerPopupMenu(std::int32_t menuType)
{
    NextMenuType = static_cast<TriggeredMenuType>(menuType);
    if (menuType >= static_cast<std::int32_t>(TriggeredMenuType::SystemSettings)
        && menuType <= static_cast<std::int32_t>(TriggeredMenuType::RemapControls)) {
        Oak::Engine::Current().Scenes().LoadSceneAsync(SETTINGS_SCENE, Oak::LoadSceneMode::Additive);
    }
}

void GameFlowManager::TriggerErrorMessageDialog(std::int32_t errorType)
{
    NextErrorDialogType = errorType;
    Oak::Engine::Current().Scenes().LoadSceneAsync(ERROR_DIALOG_SCENE, Oak::LoadSceneMode::Additive);
}

void GameFlowManager::LateUpdate()
{
    // Requests are compared only here, so asking for Game and then Menu again within one frame of
    // Menu reloads nothing. During a restart the request stays in m_nextState.
    if (!IsLiveInstance() || m_currentState == m_nextState || KestrelLoader::IsRestarting()) {
        return;
    }
    UnloadScreenAndPopups();
    if (std::string_view next = SceneOf(m_nextState); !next.empty()) {
        OakUtils::Log("Showing the screen \"" + std::string(next) + "\"");
        Oak::Engine::Current().Scenes().LoadSceneAsync(std::string(next), Oak::LoadSceneMode::Additive);
    }
    // Set without waiting for the asynchronous load, or the next frame would start the same switch
    // again.
    m_currentState = m_nextState;
}

void GameFlowManager::UnloadScreenAndPopups()
{
    Oak::SceneManager& scenes = Oak::Engine::Current().Scenes();
    std::string_view current = SceneOf(m_currentState);
    // Goes from the last index down, so that a scene leaving the list does not shift those still
    // to be checked.
    for (int index = scenes.SceneCount() - 1; index >= 0; --index) {
        Oak::Scene& scene = scenes.GetSceneAt(index);
        bool popup = std::find(POPUP_SCENES.begin(), POPUP_SCENES.end(), scene.GetName()) != POPUP_SCENES.end();
        if (popup || (!current.empty() && scene.GetName() == current)) {
            scenes.UnloadSceneAsync(scene);
        }
    }
}

void GameFlowManager::OnApplicationFocus(bool hasFocus)
{
    if (!IsLiveInstance()) {
        return;
    }
    Oak::Clock::Duration now = Oak::Time::RealtimeExact();
    if (!hasFocus) {
        m_lostFocusTime = now;
    } else if (now - m_lostFocusTime > RESTART_AFTER_BACKGROUND) {
        // Moved up to now, so that a second focus gain with no loss in between does not measure
        // the same absence and ask for another restart.
        m_lostFocusTime = now;
        KestrelLoader::ForceRestart();
    }
}

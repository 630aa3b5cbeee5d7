/*
 * Drives the main menu from two sources, the local games and the server's messages. Start
 * subscribes to the event bus and, when online, to the connection, then fills the first tab.
 * Choosing the online tab only sends a query: the answer comes back through ConnectionMessage,
 * which stores the rooms and raises the fetched event, and OnRoomListUpdated passes a copy of them
 * to the list. The stored rooms are replaced and copied under m_roomDefListLock. A successful join
 * goes on to StartJoinedGame, which queues the game and requests the game state.
 */
#include "ui/MainMenu.h"

#include "catalogue/RomManager.h"
#include "engine/GameObject.h"
#include "engine/OakUtils.h"
#include "net/ID.h"
#include "net/ServerManager.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/RoomList.h"
#include "shell/ClientErrorType.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "ui/MenuGameEntryList.h"
#include "ui/SideMenuButton.h"

#include <stdexcept>

void MainMenu::Awake()
{
    m_roomDefList.reserve(ROOM_LIST_CAPACITY);
}

// Having no server manager counts as offline.
bool MainMenu::IsOnline() const
{
    ServerManager* manager = ServerManager::Instance();
    return manager && !manager->OfflineMode();
}

void MainMenu::Start()
{
    if (EventManager* events = EventManager::Instance()) {
        events->StartListening(EventIndex::MENU_ROOM_LIST_FETCHED, IntParamEvent(this, &MainMenu::OnRoomListUpdated));
        events->StartListening(EventIndex::GAME_FILTERS_CHANGED, IntParamEvent(this, &MainMenu::OnFiltersChanged));
    }
    if (IsOnline()) {
        ServerManager& manager = *ServerManager::Instance();
        manager.OnConnClosed().Attach(this, &MainMenu::ConnectionClosed);
        manager.OnConnMessage().Attach(this, &MainMenu::ConnectionMessage);
        manager.OnConnError().Attach(this, &MainMenu::ConnectionError);
        // Records that the handlers were attached, so OnDestroy detaches them even if the offline
        // mode has changed since. It also decides whether the join button is shown.
        m_serverSubscribed = true;
    }
    if (m_sideJoinButton) {
        m_sideJoinButton->GetGameObject().SetActive(m_serverSubscribed);
    }
    // Forced, since the tab asked for is already the current one and SwitchTab would otherwise
    // return with nothing filled.
    SwitchTab(m_currentTab, true);
}

void MainMenu::OnDestroy()
{
    if (EventManager* events = EventManager::Instance()) {
        events->StopListening(EventIndex::MENU_ROOM_LIST_FETCHED, IntParamEvent(this, &MainMenu::OnRoomListUpdated));
        events->StopListening(EventIndex::GAME_FILTERS_CHANGED, IntParamEvent(this, &MainMenu::OnFiltersChanged));
    }
    ServerManager* manager = ServerManager::Instance();
    if (m_serverSubscribed && manager) {
        manager->OnConnClosed().Detach(this, &MainMenu::ConnectionClosed);
        manager->OnConnMessage().Detach(this, &MainMenu::ConnectionMessage);
        manager->OnConnError().Detach(this, &MainMenu::ConnectionError);
    }
    m_serverSubscribed = false;
}

void MainMenu::SwitchTab(CurrentTab newTab, bool force)
{
    if (newTab == m_currentTab && !force) {
        return;
    }
    if (newTab == CurrentTab::StartGame) {
        if (m_listPopulator) {
            m_listPopulator->RefreshStartGrid();
        }
    } else if (ServerManager* manager = ServerManager::Instance()) {
        manager->SendMessage(Kestrel::ID::QueryRoomList);
    }
    if (m_sideStartButton) {
        m_sideStartButton->SelectButton(newTab == CurrentTab::StartGame);
    }
    if (m_sideJoinButton) {
        m_sideJoinButton->SelectButton(newTab == CurrentTab::JoinOnline);
    }
    m_currentTab = newTab;
}

void MainMenu::ViewFiltersPage()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::RomFilters));
    }
}

void MainMenu::ViewSettingsPage()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::SystemSettings));
    }
}

// The event's number is ignored; the rooms themselves are read again.
void MainMenu::OnRoomListUpdated(std::int32_t /*setting*/)
{
    if (m_listPopulator) {
        m_listPopulator->RefreshJoinGrid(RoomDefinitions());
    }
}

// On the online tab this queries the server again; on the start tab it refills the local grid.
void MainMenu::OnFiltersChanged(std::int32_t /*arg*/)
{
    SwitchTab(m_currentTab, true);
}

void MainMenu::ConnectionClosed()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->RequestFlowState(FlowState::Connection);
    }
}

void MainMenu::ConnectionError(const std::string& /*message*/) {}

std::vector<Kestrel::RoomDefinition> MainMenu::RoomDefinitions() const
{
    // The returned copy is built before the guard is destroyed, so it is complete before another
    // thread can change the list.
    std::lock_guard lock(m_roomDefListLock);
    return m_roomDefList;
}

void MainMenu::ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> data)
{
    EventManager* events = EventManager::Instance();
    switch (message) {
    // Having no rooms is an answer too: the list is emptied and the event still raised, so old
    // rooms leave the grid.
    case Kestrel::ID::NoRoomsFound: {
        std::lock_guard lock(m_roomDefListLock);
        m_roomDefList.clear();
        if (events) {
            events->TriggerEvent(EventIndex::MENU_ROOM_LIST_FETCHED, 0);
        }
        break;
    }
    case Kestrel::ID::RoomDefinition:
        ReplaceRooms(data);
        break;
    case Kestrel::ID::JoinRoomSuccess:
        StartJoinedGame(data);
        break;
    case Kestrel::ID::JoinRoomFailed:
        if (GameFlowManager* flow = GameFlowManager::Instance()) {
            flow->TriggerErrorMessageDialog(static_cast<std::int32_t>(ClientErrorType::RoomNoLongerExists));
        }
        // The list that offered this room is out of date, so a new one is requested.
        if (ServerManager* manager = ServerManager::Instance()) {
            manager->SendMessage(Kestrel::ID::QueryRoomList);
        }
        break;
    default:
        break;
    }
}

// The records follow one another with nothing between them; a damaged list is dropped
// whole, as any malformed message is.
void MainMenu::ReplaceRooms(std::span<const std::uint8_t> data)
{
    // A failed read returns before the stored list is touched and raises no event, so the earlier
    // rooms stay.
    std::optional<Kestrel::RoomList> list = Kestrel::RoomList::FromBytes(data);
    if (!list) {
        OakUtils::LogWarning("A room list that cannot be read was dropped");
        return;
    }
    std::lock_guard lock(m_roomDefListLock);
    // The new list replaces the old one instead of being merged, so rooms the server no longer
    // names disappear.
    m_roomDefList = std::move(list->rooms);
    if (EventManager* events = EventManager::Instance()) {
        events->TriggerEvent(EventIndex::MENU_ROOM_LIST_FETCHED, static_cast<std::int32_t>(m_roomDefList.size()));
    }
}

void MainMenu::StartJoinedGame(std::span<const std::uint8_t> data)
{
    std::optional<Kestrel::JoinRoomSuccess> joined = Kestrel::JoinRoomSuccess::FromBytes(data);
    ServerManager* manager = ServerManager::Instance();
    GameFlowManager* flow = GameFlowManager::Instance();
    // A missing manager or flow ends here too, with the same log line.
    if (!joined || !manager || !flow) {
        OakUtils::LogWarning("A join answer that cannot be read was dropped");
        return;
    }
    // Slots and names run in parallel and the shorter one sets the end; entries of -1 are skipped.
    // Slots {5, -1, 7} with three names register the first name under 5 and the third under 7.
    for (std::size_t i = 0; i < joined->playerSlots.size() && i < joined->playerNames.size(); ++i) {
        if (joined->playerSlots[i] != -1) {
            manager->AddClientName(joined->playerSlots[i], joined->playerNames[i]);
        }
    }
    // The start time arrives on the server's clock, while the game is queued with the local one.
    std::int64_t localStart = manager->ServerToLocalTime(joined->roomStartTime);
    std::string path;
    try {
        path = RomManager::Instance().GetFullRomPath(joined->romName);
    } catch (const std::out_of_range& error) {
        // The server put us in a room of a game we do not have: nothing to play.
        OakUtils::LogError(error.what());
        manager->SendMessage(Kestrel::ID::LeaveGame);
        return;
    }
    // Reached only with a path found. Queuing comes before the state request, so the game's data
    // is in place when the game state begins.
    flow->QueuePendingOnlineGame(*joined, path, localStart);
    flow->RequestFlowState(FlowState::Game);
    if (EventManager* events = EventManager::Instance()) {
        events->TriggerEvent(EventIndex::GAME_JOINED_GAME, 0);
    }
}

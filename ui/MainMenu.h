#pragma once

#include "engine/Component.h"
#include "net/messages/RoomDefinition.h"
#include "ui/CurrentTab.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class MenuGameEntryList;
class SideMenuButton;

// The main menu: a start tab of the found games and, when connected, an online tab of
// the server's rooms, both shown in one list; the server's room list, join answers and
// the closing of the connection.
class MainMenu : public Oak::Component {
public:
    static constexpr std::size_t ROOM_LIST_CAPACITY = 8;

    // The scene's data.
    void SetListPopulator(MenuGameEntryList* list) { m_listPopulator = list; }
    void SetSideButtons(SideMenuButton* startButton, SideMenuButton* joinButton)
    {
        m_sideStartButton = startButton;
        m_sideJoinButton = joinButton;
    }
    // The tab shown first.
    void SetCurrentTab(CurrentTab tab) { m_currentTab = tab; }

    void SwitchTab(CurrentTab newTab, bool force = false);
    void ViewStartTab() { SwitchTab(CurrentTab::StartGame); }
    void ViewLobbiesTab() { SwitchTab(CurrentTab::JoinOnline); }
    void ViewFiltersPage();
    void ViewSettingsPage();

    void OnRoomListUpdated(std::int32_t setting);
    void OnFiltersChanged(std::int32_t arg);
    void ConnectionClosed();
    void ConnectionError(const std::string& message);
    void ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> data);

    CurrentTab GetCurrentTab() const { return m_currentTab; }
    // A copy, taken under the list's lock.
    std::vector<Kestrel::RoomDefinition> RoomDefinitions() const;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool IsOnline() const;
    void ReplaceRooms(std::span<const std::uint8_t> data);
    void StartJoinedGame(std::span<const std::uint8_t> data);

    MenuGameEntryList* m_listPopulator = nullptr;
    CurrentTab m_currentTab = CurrentTab::StartGame;
    SideMenuButton* m_sideStartButton = nullptr;
    SideMenuButton* m_sideJoinButton = nullptr;
    std::vector<Kestrel::RoomDefinition> m_roomDefList;
    mutable std::mutex m_roomDefListLock;
    bool m_serverSubscribed = false;
};

#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "net/ServerConfig.h"
#include "ui/EConnectionState.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Oak {
class Button;
class Dropdown;
class GameObject;
class InputField;
class Text;
}

// The server connection screen: the player's name, the server and its round trip, and
// the way on: connect, play offline, or choose another ROM folder. A small state machine
// drives the panels; a loopback server that does not answer can be started from here.
class ConnectionHandler : public Oak::Component {
public:
    static constexpr float DEFAULT_CONNECTED_WAIT_TIME = 1.0f;
    static constexpr float DEFAULT_FAILURE_TIMEOUT = 3.0f;
    static constexpr std::int32_t UNKNOWN_PING = 999;
    static constexpr float PING_TIMEOUT = 2.0f;
    static constexpr float PING_INTERVAL = 2.0f;
    // How long a server this screen started has to say that it listens.
    static constexpr float LOCAL_SERVER_START_TIMEOUT = 10.0f;

    // The screen's controls; any may be absent.
    struct Controls {
        Oak::GameObject* connectingGroup = nullptr;
        Oak::GameObject* connectedGroup = nullptr;
        Oak::GameObject* failedServerGroup = nullptr;
        Oak::GameObject* failedAPIGroup = nullptr;
        Oak::GameObject* failedBenchmarkGroup = nullptr;
        // Shown while a server of our own starts.
        Oak::GameObject* startingServerGroup = nullptr;
        Oak::Button* connectButton = nullptr;
        Oak::Button* offlineButton = nullptr;
        Oak::Button* resetRomsButton = nullptr;
        // Offered when the chosen server is on this computer and did not answer.
        Oak::Button* startServerButton = nullptr;
        Oak::InputField* playerNameInput = nullptr;
        Oak::Dropdown* serverDropdown = nullptr;
        Oak::Text* serverPing = nullptr;
    };

    // The scene's data.
    void SetControls(const Controls& controls) { m_controls = controls; }
    void SetConnectedWaitTime(float seconds) { m_connectedWaitTime = seconds; }
    void SetFailureTimeout(float seconds) { m_failureTimeout = seconds; }
    // The kestrel-server to offer; without it, the one beside the program.
    void SetLocalServerProgram(std::optional<std::filesystem::path> program) { m_localServerProgram = std::move(program); }

    void ClickConnect();
    void ClickOffline();
    void ClickResetRomFolder();
    // Starts kestrel-server on the listed ports, then connects to it once it listens.
    void ClickStartServer();
    void OnServerChanged();
    void UpdateButtons();
    // Trims the name field's text, writes it back and keeps it; true for 3 to 12 units.
    bool IsNameValid();

    EConnectionState GetConnectionState() const { return m_connectionState; }
    EConnectionState GetNextState() const { return m_nextState; }
    const std::string& GetPlayerName() const { return m_playerName; }
    std::int32_t GetSelectedServer() const { return m_selectedServer; }
    std::int32_t GetSelectedServerPing() const { return m_selectedServerPing; }
    // Positions in the server list of the drop-down's options, in order.
    const std::vector<std::int32_t>& OfferedServers() const { return m_offeredServers; }
    bool IsLocalServerOffered() const { return m_offerLocalServer; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SelectFirstControl() const;
    void FillServerDropdown();
    void SelectStoredServer();
    void AttachHandlers();
    void DetachHandlers();
    void RequestState(EConnectionState state) { m_nextState = state; }
    void EnterState(EConnectionState state);
    Oak::GameObject* PanelOf(EConnectionState state) const;
    void ShowPanel(EConnectionState state, bool shown) const;
    const Kestrel::ServerConfig* ChosenServer() const;
    std::string NameFieldText() const;
    void ShowPing(std::int32_t milliseconds);

    Oak::Routine PingServer();
    Oak::Routine StartLocalServer();

    void ConnectionOpened();
    void ConnectionClosed();
    void ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> data);

    float m_connectedWaitTime = DEFAULT_CONNECTED_WAIT_TIME;
    float m_failureTimeout = DEFAULT_FAILURE_TIMEOUT;
    Controls m_controls;
    std::string m_playerName;
    float m_timeInState = 0.0f;
    std::int32_t m_selectedServer = 0;
    std::int32_t m_selectedServerPing = 0;
    Oak::RoutineHandle m_pingServer{};
    bool m_pingRunning = false;
    // Ping results so far, for waiting on the next one.
    std::int64_t m_pingResults = 0;
    std::vector<Kestrel::ServerConfig> m_serverList;
    std::vector<std::int32_t> m_offeredServers;
    EConnectionState m_connectionState = EConnectionState::Idle;
    EConnectionState m_nextState = EConnectionState::Idle;
    bool m_handlersAttached = false;
    bool m_offerLocalServer = false;
    bool m_startingServer = false;
    std::optional<std::filesystem::path> m_localServerProgram;
};

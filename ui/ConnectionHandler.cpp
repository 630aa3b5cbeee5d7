/*
 * Runs the connection screen as a state machine. Clicks, server callbacks and timeouts ask for a
 * state through RequestState; Update carries out the change, hiding the old panel and calling
 * EnterState, which opens or drops the connection and shows the new panel. Beside it, PingServer
 * keeps measuring the chosen server, and ClickConnect refuses a server whose ping is over the
 * limit. StartLocalServer launches a server on this computer, waits for a new ping result and then
 * connects through the same click.
 */
#include "ui/ConnectionHandler.h"

#include "engine/Analytics.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/OakUtils.h"
#include "engine/Ping.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "net/ID.h"
#include "net/LocalServer.h"
#include "net/ServerManager.h"
#include "net/messages/NewConnection.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/LocalSettings.h"
#include "ui/PlayerNameRules.h"

#include <algorithm>

namespace {

constexpr Oak::Color PING_WARNING_COLOR{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Oak::Color PING_GOOD_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

// The states in which the offline and ROM-folder buttons can be used.
constexpr EConnectionState WAY_OUT_STATES[] = {EConnectionState::Idle, EConnectionState::FailedNoServer,
                                               EConnectionState::FailedInvalidAPI, EConnectionState::FailedBenchmark};

// Accepts null, so callers can pass controls that the screen does not have.
void SetUsable(Oak::Selectable* control, bool usable)
{
    if (control) {
        control->SetInteractable(usable);
    }
}

void SetShown(Oak::GameObject* object, bool shown)
{
    // Objects already in the wanted state are left alone, so SetActive is called only for a real
    // change.
    if (object && object->IsActiveSelf() != shown) {
        object->SetActive(shown);
    }
}

} // namespace

void ConnectionHandler::Start()
{
    // A program that was set beforehand is kept; the search runs only when there is none.
    if (!m_localServerProgram) {
        m_localServerProgram = Kestrel::LocalServer::FindProgram();
    }
    if (ServerManager* manager = ServerManager::Instance()) {
        m_serverList = manager->GetServerList();
        // The order counts: filling the drop-down builds m_offeredServers, the stored selection is
        // looked up in it, and OnServerChanged then starts the ping for the result.
        FillServerDropdown();
        SelectStoredServer();
        OnServerChanged();
        // Dropped before the handlers are attached, so a close reported during the call does not
        // reach this screen.
        if (manager->IsConnected()) {
            manager->Disconnect();
        }
        AttachHandlers();
    }
    std::string name = PlayerNameRules::Trim(LocalSettings::Instance().TryGetStringProperty(LocalSettingType::PlayerName));
    // The made-up name is not saved here; that happens when the player connects or goes offline
    // with a valid name.
    if (name.empty()) {
        name = PlayerNameRules::MadeUpName(Oak::Time::UtcNowTicks());
    }
    m_playerName = name;
    if (m_controls.playerNameInput) {
        m_controls.playerNameInput->SetTextWithoutNotify(name);
        m_controls.playerNameInput->OnValueChanged().Add([this](const std::string&) { UpdateButtons(); });
        // Trimmed text is written back only when editing ends. While the player types, only the
        // buttons are refreshed, so the text does not change under the cursor.
        m_controls.playerNameInput->OnEndEdit().Add([this](const std::string&) { IsNameValid(); UpdateButtons(); });
    }
    if (m_controls.serverDropdown) {
        m_controls.serverDropdown->OnValueChanged().Add([this](int) { OnServerChanged(); });
    }
    for (auto [button, click] : {std::pair{m_controls.connectButton, &ConnectionHandler::ClickConnect},
                                 std::pair{m_controls.offlineButton, &ConnectionHandler::ClickOffline},
                                 std::pair{m_controls.resetRomsButton, &ConnectionHandler::ClickResetRomFolder},
                                 std::pair{m_controls.startServerButton, &ConnectionHandler::ClickStartServer}}) {
        if (button) {
            // Both this and the member pointer are captured by value, since the loop variables are
            // gone by the time of a click.
            button->OnClick().Add([this, click] { (this->*click)(); });
        }
    }
    for (EConnectionState state : {EConnectionState::Connecting, EConnectionState::SuccessConnected, EConnectionState::FailedNoServer,
                                   EConnectionState::FailedInvalidAPI, EConnectionState::FailedBenchmark}) {
        ShowPanel(state, false);
    }
    SetShown(m_controls.startingServerGroup, false);
    m_timeInState = 0.0f;
    // Must come before SelectFirstControl, which looks at whether the connect button is
    // interactable.
    UpdateButtons();
    SelectFirstControl();
}

// Connect when it can be used, else the name that keeps it from being used.
void ConnectionHandler::SelectFirstControl() const
{
    Oak::Selectable* first = m_controls.connectButton;
    if (!first || !first->IsInteractable()) {
        first = m_controls.playerNameInput;
    }
    if (first) {
        Oak::EventSystem::Current().SetSelected(first);
    }
}

// Builds m_offeredServers, which maps a drop-down position to an index in m_serverList. With three
// servers of which the second is a development entry it holds 0 and 2, so position 1 means server
// 2.
void ConnectionHandler::FillServerDropdown()
{
    m_offeredServers.clear();
    std::vector<Oak::Dropdown::Option> options;
    for (std::size_t i = 0; i < m_serverList.size(); ++i) {
        if (!m_serverList[i].development) {
            m_offeredServers.push_back(static_cast<std::int32_t>(i));
            options.push_back({m_serverList[i].displayName, nullptr});
        }
    }
    if (m_controls.serverDropdown) {
        m_controls.serverDropdown->ClearOptions();
        m_controls.serverDropdown->AddOptions(options);
    }
}

// The stored selection is a position in the server list; the drop-down shows only the
// entries it offers, so a stored development entry falls back to the first offered one.
void ConnectionHandler::SelectStoredServer()
{
    // With 0 and 2 on offer, a stored 2 gives position 1, while a stored 1 gives position 0 and so
    // server 0. If nothing is offered, the stored number is kept as it is.
    std::int32_t stored = LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingServerSelection);
    auto offered = std::find(m_offeredServers.begin(), m_offeredServers.end(), stored);
    int position = offered == m_offeredServers.end() ? 0 : static_cast<int>(offered - m_offeredServers.begin());
    if (m_controls.serverDropdown) {
        m_controls.serverDropdown->SetValueWithoutNotify(position);
    }
    m_selectedServer = m_offeredServers.empty() ? stored : m_offeredServers[static_cast<std::size_t>(position)];
}

// Besides reacting to the drop-down, this is how Start and StartLocalServer begin a new round of
// pings.
void ConnectionHandler::OnServerChanged()
{
    // The empty case has to be left out, as std::clamp needs an upper bound that is not below the
    // lower one, and here it would be -1.
    if (m_controls.serverDropdown && !m_offeredServers.empty()) {
        int position = std::clamp(m_controls.serverDropdown->GetValue(), 0, static_cast<int>(m_offeredServers.size()) - 1);
        m_selectedServer = m_offeredServers[static_cast<std::size_t>(position)];
    }
    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, m_selectedServer);
    // Without this, two ping loops would write their results into the same m_selectedServerPing.
    if (m_pingRunning) {
        StopRoutine(m_pingServer);
    }
    m_pingServer = StartRoutine(PingServer());
    m_pingRunning = true;
    // The offer belonged to the server selected before.
    m_offerLocalServer = false;
    UpdateButtons();
}

// The caller must have checked that a ServerManager exists, as it is dereferenced here.
void ConnectionHandler::AttachHandlers()
{
    ServerManager& manager = *ServerManager::Instance();
    manager.OnConnOpened().Attach(this, &ConnectionHandler::ConnectionOpened);
    manager.OnConnClosed().Attach(this, &ConnectionHandler::ConnectionClosed);
    manager.OnConnMessage().Attach(this, &ConnectionHandler::ConnectionMessage);
    m_handlersAttached = true;
}

void ConnectionHandler::DetachHandlers()
{
    ServerManager* manager = ServerManager::Instance();
    // The flag makes a second call do nothing, and the manager may already be gone when the screen
    // is destroyed.
    if (!m_handlersAttached || !manager) {
        return;
    }
    manager->OnConnOpened().Detach(this, &ConnectionHandler::ConnectionOpened);
    manager->OnConnClosed().Detach(this, &ConnectionHandler::ConnectionClosed);
    manager->OnConnMessage().Detach(this, &ConnectionHandler::ConnectionMessage);
    m_handlersAttached = false;
}

void ConnectionHandler::OnDestroy()
{
    // The attached handlers and the running routines all use this object, so both must end before
    // it goes.
    DetachHandlers();
    StopAllRoutines();
}

// Gives null for an index outside the list, which a stored selection can be. The pointer leads
// into m_serverList and holds only while that list is unchanged.
const Kestrel::ServerConfig* ConnectionHandler::ChosenServer() const
{
    bool inList = m_selectedServer >= 0 && static_cast<std::size_t>(m_selectedServer) < m_serverList.size();
    return inList ? &m_serverList[static_cast<std::size_t>(m_selectedServer)] : nullptr;
}

std::string ConnectionHandler::NameFieldText() const
{
    return m_controls.playerNameInput ? m_controls.playerNameInput->GetText() : m_playerName;
}

// More than a test: it takes the trimmed text into m_playerName and writes it back to the field.
// UpdateButtons therefore does its own check, which leaves both untouched.
bool ConnectionHandler::IsNameValid()
{
    m_playerName = PlayerNameRules::Trim(NameFieldText());
    if (m_controls.playerNameInput && m_controls.playerNameInput->GetText() != m_playerName) {
        m_controls.playerNameInput->SetTextWithoutNotify(m_playerName);
    }
    return PlayerNameRules::IsValid(m_playerName);
}

void ConnectionHandler::ClickConnect()
{
    ServerManager* manager = ServerManager::Instance();
    std::int32_t limit = manager ? manager->GetRequiredPing() : ServerManager::DEFAULT_REQUIRED_PING;
    // A ping exactly at the limit passes. Until a server has answered, the value is UNKNOWN_PING,
    // and the click ends in FailedBenchmark.
    if (m_selectedServerPing > limit) {
        RequestState(EConnectionState::FailedBenchmark);
        return;
    }
    if (IsNameValid()) {
        LocalSettings::Instance().SetStringProperty(LocalSettingType::PlayerName, m_playerName);
        RequestState(EConnectionState::Connecting);
        UpdateButtons();
    }
}

void ConnectionHandler::ClickOffline()
{
    // An invalid name does not prevent offline play; it is just not saved.
    if (IsNameValid()) {
        LocalSettings::Instance().SetStringProperty(LocalSettingType::PlayerName, m_playerName);
    }
    if (ServerManager* manager = ServerManager::Instance()) {
        manager->SetOfflineMode();
    }
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->RequestFlowState(FlowState::Menu);
    }
    RequestState(EConnectionState::Leaving);
    UpdateButtons();
}

void ConnectionHandler::ClickResetRomFolder()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->RequestFlowState(FlowState::RomSelector);
    }
}

void ConnectionHandler::ClickStartServer()
{
    // Ignores a click without an offer or during a start, so that only one StartLocalServer runs
    // at a time.
    if (!m_offerLocalServer || m_startingServer) {
        return;
    }
    m_startingServer = true;
    m_offerLocalServer = false;
    SetShown(m_controls.startingServerGroup, true);
    UpdateButtons();
    StartRoutine(StartLocalServer());
}

void ConnectionHandler::UpdateButtons()
{
    // The requested state counts as well, so the connect button goes dead on the click itself and
    // not only when Update enters Connecting.
    bool idle = m_connectionState == EConnectionState::Idle && m_nextState == EConnectionState::Idle && !m_startingServer;
    bool nameValid = PlayerNameRules::IsValid(PlayerNameRules::Trim(NameFieldText()));
    bool wayOut = !m_startingServer && std::find(std::begin(WAY_OUT_STATES), std::end(WAY_OUT_STATES), m_connectionState) != std::end(WAY_OUT_STATES);
    SetUsable(m_controls.connectButton, idle && nameValid);
    SetUsable(m_controls.offlineButton, wayOut);
    SetUsable(m_controls.resetRomsButton, wayOut);
    if (m_controls.startServerButton) {
        // Shown whenever a start is on offer, but usable only in the states that also allow going
        // offline.
        SetShown(&m_controls.startServerButton->GetGameObject(), m_offerLocalServer);
        SetUsable(m_controls.startServerButton, m_offerLocalServer && wayOut);
    }
}

void ConnectionHandler::Update()
{
    m_timeInState += Oak::Time::DeltaTime();
    // The connected panel stays up for m_connectedWaitTime before the menu is requested. Moving on
    // to Leaving keeps this block from running again on later frames.
    if (m_connectionState == EConnectionState::SuccessConnected && m_timeInState > m_connectedWaitTime) {
        if (GameFlowManager* flow = GameFlowManager::Instance()) {
            flow->RequestFlowState(FlowState::Menu);
        }
        RequestState(EConnectionState::Leaving);
        Oak::Analytics::Login();
    }
    // FailedInvalidAPI is not in this list, so its panel does not time out.
    bool failedForAWhile = m_connectionState == EConnectionState::FailedNoServer || m_connectionState == EConnectionState::FailedBenchmark;
    if (failedForAWhile && m_timeInState > m_failureTimeout) {
        RequestState(EConnectionState::Idle);
    }
    // The new state is recorded before EnterState runs because ConnectionClosed checks it: a close
    // reported during Connect would otherwise still find Idle and be ignored. The failure it
    // requests is then taken up on the next frame.
    if (m_nextState != m_connectionState) {
        ShowPanel(m_connectionState, false);
        m_connectionState = m_nextState;
        m_timeInState = 0.0f;
        EnterState(m_connectionState);
        UpdateButtons();
    }
}

void ConnectionHandler::EnterState(EConnectionState state)
{
    ServerManager* manager = ServerManager::Instance();
    const Kestrel::ServerConfig* server = ChosenServer();
    switch (state) {
    // m_offerLocalServer is left as it is, so an offer made on failure outlasts the failure panel.
    case EConnectionState::Idle:
        SetUsable(m_controls.serverDropdown, true);
        break;
    case EConnectionState::Connecting:
        if (manager && server) {
            manager->Connect(server->connectAddress, server->serverType);
        }
        // The selection stays locked during the attempt, and Idle or FailedInvalidAPI unlocks it.
        SetUsable(m_controls.serverDropdown, false);
        break;
    case EConnectionState::FailedNoServer:
        // A server on this computer that does not answer can be started from here.
        m_offerLocalServer = server && Kestrel::LocalServer::IsLoopback(*server) && m_localServerProgram
                             && !Kestrel::LocalServer::Instance().IsRunning();
        break;
    case EConnectionState::FailedInvalidAPI:
        SetUsable(m_controls.serverDropdown, true);
        // The state is already FailedInvalidAPI here, so ConnectionClosed ignores the close that
        // follows and the panel stays.
        if (manager) {
            manager->Disconnect();
        }
        break;
    case EConnectionState::SuccessConnected:
    case EConnectionState::Leaving:
    case EConnectionState::FailedBenchmark:
        break;
    }
    ShowPanel(state, true);
}

// Idle and Leaving have no panel and give null, which SetShown passes over.
Oak::GameObject* ConnectionHandler::PanelOf(EConnectionState state) const
{
    switch (state) {
    case EConnectionState::Connecting: return m_controls.connectingGroup;
    case EConnectionState::SuccessConnected: return m_controls.connectedGroup;
    case EConnectionState::FailedNoServer: return m_controls.failedServerGroup;
    case EConnectionState::FailedInvalidAPI: return m_controls.failedAPIGroup;
    case EConnectionState::FailedBenchmark: return m_controls.failedBenchmarkGroup;
    case EConnectionState::Idle:
    case EConnectionState::Leaving: break;
    }
    return nullptr;
}

void ConnectionHandler::ShowPanel(EConnectionState state, bool shown) const
{
    SetShown(PanelOf(state), shown);
}

void ConnectionHandler::ShowPing(std::int32_t milliseconds)
{
    if (!m_controls.serverPing) {
        return;
    }
    ServerManager* manager = ServerManager::Instance();
    std::int32_t limit = manager ? manager->GetRequiredPing() : ServerManager::DEFAULT_REQUIRED_PING;
    // The same limit as in ClickConnect, so a ping in the warning colour is one that would be
    // refused.
    m_controls.serverPing->Style().color = milliseconds > limit ? PING_WARNING_COLOR : PING_GOOD_COLOR;
    m_controls.serverPing->SetText(milliseconds >= UNKNOWN_PING ? "MIA" : std::to_string(milliseconds) + "ms");
}

// Loops until OnServerChanged or OnDestroy stops it, and ends at once when no server is chosen.
Oak::Routine ConnectionHandler::PingServer()
{
    if (m_controls.serverPing) {
        m_controls.serverPing->SetText("-");
    }
    // Reset first, so that the previous server's good ping cannot let a connect to this one
    // through.
    m_selectedServerPing = UNKNOWN_PING;
    const Kestrel::ServerConfig* server = ChosenServer();
    if (!server) {
        co_return;
    }
    // Copied so that the loop does not depend on a pointer into m_serverList across its waits.
    const std::string address = server->pingIP;
    while (true) {
        Oak::Ping ping(address);
        float waited = 0.0f;
        while (!ping.IsDone() && waited < PING_TIMEOUT) {
            co_await Oak::NextFrame{};
            waited += Oak::Time::DeltaTime();
        }
        // A timeout and a negative time both count as no answer.
        std::int32_t result = ping.IsDone() && ping.Time() >= 0 ? ping.Time() : UNKNOWN_PING;
        m_selectedServerPing = result;
        // Counts timeouts as well as answers, so StartLocalServer's wait for the next result ends
        // either way.
        ++m_pingResults;
        ShowPing(result);
        co_await Oak::WaitForSeconds{PING_INTERVAL};
    }
}

Oak::Routine ConnectionHandler::StartLocalServer()
{
    Kestrel::LocalServer& server = Kestrel::LocalServer::Instance();
    bool started = m_localServerProgram && server.Start(*m_localServerProgram, Kestrel::LocalServer::ListedPorts(m_serverList),
                                           Oak::Application::PersistentDataPath() / Kestrel::LocalServer::LOG_FILE);
    float waited = 0.0f;
    // Ends when the server listens, when its process stops or when the time is up; a failed start
    // skips the wait.
    while (started && !server.IsListening() && server.IsRunning() && waited < LOCAL_SERVER_START_TIMEOUT) {
        co_await Oak::NextFrame{};
        waited += Oak::Time::DeltaTime();
    }
    bool listening = started && server.IsListening();
    if (!listening) {
        OakUtils::LogError("The server on this computer did not start listening");
    }
    // Cleared on success and failure alike, or the buttons would stay disabled.
    m_startingServer = false;
    SetShown(m_controls.startingServerGroup, false);
    UpdateButtons();
    if (listening) {
        // A fresh round trip first, so that the connect click is not refused for the
        // ping of the silent server.
        std::int64_t before = m_pingResults;
        // The count is taken before the restart so that no new result is missed. If that first
        // ping gets no answer, the click below is refused like any other.
        OnServerChanged();
        co_await Oak::WaitUntil{[this, before] { return m_pingResults > before; }};
        ClickConnect();
    }
}

// An open connection is not yet a success: the greeting is sent here, and SuccessConnected waits
// for the server's ConfirmedConnection. The name is the one that ClickConnect trimmed and checked.
void ConnectionHandler::ConnectionOpened()
{
    Kestrel::NewConnection hello;
    hello.apiKey = Kestrel::ID::APIKey;
    hello.playerName = m_playerName;
    if (ServerManager* manager = ServerManager::Instance()) {
        manager->SendMessage(hello.Encode());
    }
    if (EventManager* events = EventManager::Instance()) {
        events->TriggerEvent(EventIndex::CONNECTION_ESTABLISHED, 0);
    }
}

void ConnectionHandler::ConnectionClosed()
{
    // In other states a close is expected or no longer matters, for example after the Disconnect
    // on a refused key.
    if (m_connectionState == EConnectionState::Connecting || m_connectionState == EConnectionState::SuccessConnected) {
        RequestState(EConnectionState::FailedNoServer);
    }
}

void ConnectionHandler::ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> /*data*/)
{
    switch (message) {
    case Kestrel::ID::ConnectionDeniedAPI:
    case Kestrel::ID::ConnectionDeniedKey:
        RequestState(EConnectionState::FailedInvalidAPI);
        break;
    case Kestrel::ID::ConfirmedConnection:
        if (ServerManager* manager = ServerManager::Instance()) {
            // Records the player's own name under the client ID, next to those of other clients.
            manager->AddClientName(manager->ClientID(), m_playerName);
        }
        RequestState(EConnectionState::SuccessConnected);
        break;
    default:
        break;
    }
}

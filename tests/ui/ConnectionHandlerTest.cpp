/*
 * Tests the screen on which a player enters a name, picks a server and connects or goes offline.
 * The fixture puts in a ping source with a set round trip; Open stores the settings, loads three
 * servers, builds the scene and looks up its widgets, so it has to come before any use of those
 * pointers or of BackToIdle. Connection results are fed straight into ServerManager while the
 * host's frames advance. The last test does its own set-up instead, because it starts a real
 * server and waits for it in real time.
 */
#include "engine/Application.h"
#include "engine/Ping.h"
#include "engine/PingResult.h"
#include "engine/PingSource.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "net/ID.h"
#include "net/LocalServer.h"
#include "scenes/ServerConnectScene.h"
#include "tests/ui/UiFixture.h"
#include "ui/ConnectionHandler.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

using KestrelTest::UiFixture;

namespace {

// Every ping answers at once with the round trip set, or never when it is negative.
class FixedPings : public Oak::PingSource {
public:
    std::shared_ptr<const Oak::PingResult> Start(const std::string& address) override
    {
        addresses.push_back(address);
        auto result = std::make_shared<Oak::PingResult>();
        // An unfinished result is handed out as it is, which is how a ping without an answer looks
        // to the screen.
        if (roundTrip >= 0) {
            result->Finish(roundTrip);
        }
        return result;
    }

    // Read when a ping starts, so a change affects only pings started afterwards. Zero counts as
    // an answer.
    int roundTrip = 20;
    std::vector<std::string> addresses;
};

// A loopback UDP port that takes datagrams and never answers them, so that a connection
// attempt to it stays pending until a test ends it; a closed port would be refused at
// once by the system, and on a slow machine that can overtake the test's own replies.
class SilentPort {
public:
    SilentPort()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The zeroed port in the address asks the system for a free one, and getsockname writes
        // the chosen number back into the same structure. The order matters: the name can be read
        // only after the bind.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "no loopback UDP port to listen on";
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(m_fd); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    // Opened by this initializer, so the constructor's body already finds the descriptor, or a
    // negative number when there was none to be had.
    int m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    std::uint16_t m_port = 0;
};

// An entry for the server list. The ping address is the same for each, since the fixture's ping
// source answers without looking at it; the address to connect to and the development flag are
// what the tests vary.
Kestrel::ServerConfig Server(std::string name, std::string address, bool development = false)
{
    Kestrel::ServerConfig server;
    server.displayName = std::move(name);
    server.pingIP = "127.0.0.1";
    server.connectAddress = std::move(address);
    server.development = development;
    return server;
}

// Keeps the fixed ping source installed for as long as a test runs and takes it out before its
// members go. The widget pointers are null until Open has run and belong to the loaded scene.
class ConnectionScreen : public UiFixture {
protected:
    ConnectionScreen() { Oak::Ping::SetSource(pings); }
    ~ConnectionScreen() override { Oak::Ping::SetSource(nullptr); }

    ConnectionHandler& Open(const std::string& storedName = "Ann")
    {
        // Lab is entry 0 and hidden as a development server, Home is 1 and Away is 2. Lab and Home
        // lead to the silent port on this computer, Away to another machine, which the tests of
        // the local server offer rely on.
        LoadBoot({Server("Lab", silent.Address(), true), Server("Home", silent.Address()), Server("Away", "192.0.2.1:7000")});
        LocalSettings::Instance().SetStringProperty(LocalSettingType::PlayerName, storedName);
        // Counts in the full list, where 1 is Home, and not in the shorter list the dropdown
        // shows.
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, 1);
        Oak::Scene& scene = LoadScreen(ServerConnectScene::NAME, &ServerConnectScene::Build);
        handler = &Find<ConnectionHandler>(scene);
        handler->SetLocalServerProgram(std::filesystem::path(KESTREL_SERVER_PROGRAM));
        nameField = scene.GetRoot(0).Find("Name")->GetComponent<Oak::InputField>();
        connect = scene.GetRoot(0).Find("Connect")->GetComponent<Oak::Button>();
        offline = scene.GetRoot(0).Find("Offline")->GetComponent<Oak::Button>();
        resetRoms = scene.GetRoot(0).Find("ResetRoms")->GetComponent<Oak::Button>();
        ping = scene.GetRoot(0).Find("Ping")->GetComponent<Oak::Text>();
        servers = scene.GetRoot(0).Find("Servers")->GetComponent<Oak::Dropdown>();
        return *handler;
    }

    // From a connecting screen, through a closed connection and the failure timeout.
    void BackToIdle()
    {
        // A screen in another state is only checked, not moved. The 3.2 seconds outlast the three
        // for which a failure is shown.
        if (handler->GetConnectionState() == EConnectionState::Connecting) {
            ServerManager::Instance()->OnConnClosed().Invoke();
            RunSeconds(3.2);
        }
        ASSERT_EQ(handler->GetConnectionState(), EConnectionState::Idle);
    }

    // Hands over a message that is nothing but its id. The span points at the parameter, so it is
    // valid only until Invoke returns.
    void Deliver(std::uint8_t message) { ServerManager::Instance()->OnConnMessage().Invoke(message, std::span<const std::uint8_t>(&message, 1)); }

    std::shared_ptr<FixedPings> pings = std::make_shared<FixedPings>();
    SilentPort silent;
    ConnectionHandler* handler = nullptr;
    Oak::InputField* nameField = nullptr;
    Oak::Button* connect = nullptr;
    Oak::Button* offline = nullptr;
    Oak::Button* resetRoms = nullptr;
    Oak::Text* ping = nullptr;
    Oak::Dropdown* servers = nullptr;
};

} // namespace

TEST_F(ConnectionScreen, AStoredNameIsShownAndKeptTrimmedAndTheFocusIsOnConnect)
{
    Open("  Ann  ");
    EXPECT_EQ(nameField->GetText(), "Ann");
    EXPECT_EQ(handler->GetPlayerName(), "Ann");
    EXPECT_EQ(Oak::EventSystem::Current().GetSelected(), connect);
}

TEST_F(ConnectionScreen, WithoutAStoredNameTheFieldShowsPlayerAndFourDigits)
{
    Open("");
    // The digits are matched by pattern because the test does not fix their value.
    EXPECT_THAT(nameField->GetText(), testing::MatchesRegex("Player[0-9]{4}"));
}

TEST_F(ConnectionScreen, TheConnectButtonFollowsTheNamesLength)
{
    Open();
    struct Case {
        std::string name;
        bool usable;
    } cases[] = {
        {"Al", false}, {"Ann", true}, {"  Al  ", false}, {"123456789012", true}, {"1234567890123", false},
        // Two code units for the emoji, one for the e: three.
        {"\xF0\x9F\x98\x80\xC3\xA9", true},
    };
    // The limits are 3 and 12 after trimming: "  Al  " is six characters as typed but two when
    // trimmed, so it is refused, and the thirteen digits are one too many.
    for (const Case& c : cases) {
        nameField->SetText(c.name);
        host.RunFrames(1);
        EXPECT_EQ(connect->IsInteractable(), c.usable) << c.name;
        // Called on the handler and not through the button, so a disabled button cannot hide a
        // handler that would accept the name.
        handler->ClickConnect();
        host.RunFrames(1);
        EXPECT_EQ(handler->GetConnectionState() == EConnectionState::Connecting, c.usable) << c.name;
        // The next case has to start from Idle, and a usable name has left the screen connecting.
        BackToIdle();
    }
}

TEST_F(ConnectionScreen, TheRoundTripLimitIsInclusiveAndAFailedBenchmarkReturnsToIdleAfterThreeSeconds)
{
    Open();
    struct Case {
        int roundTrip;
        std::string text;
        Oak::Color color;
        EConnectionState after;
    } cases[] = {
        {150, "150ms", {1, 1, 1, 1}, EConnectionState::Connecting},
        {151, "151ms", {1, 0, 0, 1}, EConnectionState::FailedBenchmark},
        {-1, "MIA", {1, 0, 0, 1}, EConnectionState::FailedBenchmark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set before OnServerChanged, so that the ping it leads to already carries this case's
        // round trip.
        pings->roundTrip = c.roundTrip;
        handler->OnServerChanged();
        // Long enough for a ping without an answer to be given up and shown as "MIA".
        RunSeconds(2.1);
        EXPECT_EQ(ping->GetText(), c.text);
        EXPECT_EQ(ping->Style().color, c.color);
        handler->ClickConnect();
        host.RunFrames(1);
        EXPECT_EQ(handler->GetConnectionState(), c.after);
        if (c.after == EConnectionState::FailedBenchmark) {
            // The two runs bracket the three seconds: about 2.9 have passed at the first check and
            // 3.1 at the second.
            RunSeconds(2.9);
            EXPECT_EQ(handler->GetConnectionState(), EConnectionState::FailedBenchmark);
            RunSeconds(0.2);
            EXPECT_EQ(handler->GetConnectionState(), EConnectionState::Idle);
        }
        // Ends the attempt of the 150 case, which is still connecting; the two failed cases are
        // Idle already.
        BackToIdle();
    }
}

TEST_F(ConnectionScreen, AConnectClickBeforeTheFirstRoundTripFailsTheBenchmark)
{
    // Set before Open, because the screen starts pinging as soon as it is built. The text is then
    // still "-" and not "MIA", and a click at this point must fail all the same.
    pings->roundTrip = -1;
    Open();
    EXPECT_EQ(ping->GetText(), "-");
    handler->ClickConnect();
    host.RunFrames(1);
    EXPECT_EQ(handler->GetConnectionState(), EConnectionState::FailedBenchmark);
}

TEST_F(ConnectionScreen, ADevelopmentEntryIsNotOfferedAndTheStoredSelectionIsAListPosition)
{
    Open();
    // Positions in the full list, where 0 is the development entry. The dropdown counts from its
    // own start, so its value 0 means server 1 and its value 1 means server 2.
    EXPECT_EQ(handler->OfferedServers(), (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(servers->GetOptions().size(), 2u);
    EXPECT_EQ(servers->GetOptions()[0].text, "Home");
    EXPECT_EQ(servers->GetValue(), 0);
    EXPECT_EQ(handler->GetSelectedServer(), 1);
    servers->SetValue(1);
    host.RunFrames(1);
    EXPECT_EQ(handler->GetSelectedServer(), 2);
    // The setting holds 2, the position in the full list, although the dropdown's value is 1.
    EXPECT_EQ(LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingServerSelection), 2);
}

TEST_F(ConnectionScreen, OfflineStoresOnlyAValidNameButGoesOfflineEitherWay)
{
    Open();
    for (std::string name : {"Bea", "B"}) {
        SCOPED_TRACE(name);
        // Put back for each name, so that the last check can tell a name that was stored from one
        // that was turned down.
        LocalSettings::Instance().SetStringProperty(LocalSettingType::PlayerName, "Old");
        nameField->SetText(name);
        handler->ClickOffline();
        host.RunFrames(1);
        EXPECT_EQ(handler->GetConnectionState(), EConnectionState::Leaving);
        EXPECT_TRUE(ServerManager::Instance()->OfflineMode());
        EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::Menu);
        // "Bea" has three characters and replaces "Old"; "B" is too short and leaves it.
        EXPECT_EQ(LocalSettings::Instance().TryGetStringProperty(LocalSettingType::PlayerName), name.size() >= 3 ? name : "Old");
    }
}

TEST_F(ConnectionScreen, ARefusedBuildIsADeadEndButOfflineAndAnotherFolderStayUsable)
{
    Open();
    handler->ClickConnect();
    host.RunFrames(1);
    Deliver(Kestrel::ID::ConnectionDeniedKey);
    host.RunFrames(1);
    EXPECT_EQ(handler->GetConnectionState(), EConnectionState::FailedInvalidAPI);
    // Well past the three seconds after which other failures return to Idle; this one has to stay.
    RunSeconds(10);
    EXPECT_EQ(handler->GetConnectionState(), EConnectionState::FailedInvalidAPI);
    EXPECT_FALSE(connect->IsInteractable());
    EXPECT_TRUE(offline->IsInteractable());
    EXPECT_TRUE(resetRoms->IsInteractable());
    // Checked by calling the handler, as the way to another folder must still work from the dead
    // end.
    handler->ClickResetRomFolder();
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::RomSelector);
}

TEST_F(ConnectionScreen, AcceptedItShowsConnectedForASecondThenLeavesForTheMenu)
{
    Open();
    // Accepted without a transport of its own, which could close meanwhile.
    Deliver(Kestrel::ID::ConfirmedConnection);
    host.RunFrames(1);
    EXPECT_EQ(handler->GetConnectionState(), EConnectionState::SuccessConnected);
    // Just under the second for which the success is shown; the 0.2 that follow take it over.
    RunSeconds(0.9);
    EXPECT_NE(GameFlowManager::Instance()->NextFlowState(), FlowState::Menu);
    RunSeconds(0.2);
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::Menu);
    EXPECT_EQ(handler->GetConnectionState(), EConnectionState::Leaving);
}

TEST_F(ConnectionScreen, AClosedConnectionFailsAndALoopbackServerCanThenBeStartedFromHere)
{
    Open();
    handler->ClickConnect();
    host.RunFrames(1);
    EXPECT_FALSE(offline->IsInteractable()) << "not while connecting";
    EXPECT_FALSE(handler->IsLocalServerOffered());
    // Stands in for the transport reporting a close; the silent port itself would leave the
    // attempt pending.
    ServerManager::Instance()->OnConnClosed().Invoke();
    host.RunFrames(1);
    EXPECT_EQ(handler->GetConnectionState(), EConnectionState::FailedNoServer);
    EXPECT_TRUE(handler->IsLocalServerOffered()) << "the chosen server is on this computer";
    RunSeconds(3.1);
    EXPECT_EQ(handler->GetConnectionState(), EConnectionState::Idle);
    EXPECT_TRUE(handler->IsLocalServerOffered()) << "the offer stays after the failure panel";
    // Dropdown position 1 is Away, which is not on this computer, so there is nothing to start
    // here for it.
    servers->SetValue(1);
    host.RunFrames(1);
    EXPECT_FALSE(handler->IsLocalServerOffered()) << "another server";
}

namespace {

// Frames at the pace of the clock on the wall, for the network threads to keep up.
bool RunInRealTimeOn(Oak::TestHost& host, const std::function<bool()>& condition, double seconds)
{
    // A frame runs before each look at the condition, so even one that already holds costs a
    // frame. The result is false when the time runs out first. The sleep gives other threads and
    // processes room between frames, which frames run back to back would not.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        host.RunFrames(1);
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return false;
}

// A port that was free a moment ago.
std::uint16_t FreePort(int type)
{
    // The type chooses between UDP and TCP, whose port numbers are independent of each other. The
    // system picks the number, since the address asks for port 0.
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Goes in as the room available and comes back as the length written.
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string LocalServerLog()
{
    // A log that cannot be opened reads as an empty string, so this can be used in a failure
    // message whether or not the server ever started.
    std::ifstream in(Oak::Application::PersistentDataPath() / Kestrel::LocalServer::LOG_FILE);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(ConnectionScreen, ASilentServerOnThisComputerIsStartedFromTheScreenWhichThenConnectsToIt)
{
    auto RunInRealTime = [this](const std::function<bool()>& condition, double seconds) { return RunInRealTimeOn(host, condition, seconds); };
    // One port per transport, both with nothing behind them yet: a datagram port for the first
    // entry and a stream port for the WebSocket one.
    std::string udp = "127.0.0.1:" + std::to_string(FreePort(SOCK_DGRAM));
    std::string ws = "ws://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)) + "/";
    Kestrel::ServerConfig webSocket = Server("Here (WebSocket)", ws);
    webSocket.serverType = Kestrel::ServerType::Websockets;
    LoadBoot({Server("Here", udp), webSocket});
    LocalSettings::Instance().SetStringProperty(LocalSettingType::PlayerName, "Ann");
    // Over WebSocket, where a port with nothing behind it is refused at once.
    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, 1);
    Oak::Scene& scene = LoadScreen(ServerConnectScene::NAME, &ServerConnectScene::Build);
    handler = &Find<ConnectionHandler>(scene);
    handler->SetLocalServerProgram(std::filesystem::path(KESTREL_SERVER_PROGRAM));
    Oak::Button& start = *scene.GetRoot(0).Find("StartServer")->GetComponent<Oak::Button>();
    // The button is there from the start but hidden, and appears only after an attempt has failed.
    EXPECT_FALSE(start.GetGameObject().IsActiveSelf());

    handler->ClickConnect();
    // Waits for an actual refusal from the network, hence real time and not RunSeconds.
    ASSERT_TRUE(RunInRealTime([&] { return handler->GetConnectionState() == EConnectionState::FailedNoServer; }, 10.0))
        << "nothing listens yet";
    EXPECT_TRUE(start.GetGameObject().IsActiveSelf());
    EXPECT_TRUE(start.IsInteractable());
    start.Press();
    host.RunFrames(1);
    EXPECT_FALSE(handler->IsLocalServerOffered());
    // Connect is not clicked a second time: pressing the start button has to bring up the server
    // and then the connection as well.
    ASSERT_TRUE(RunInRealTime([&] { return handler->GetConnectionState() == EConnectionState::SuccessConnected; }, 15.0))
        << "started, listening and connected; the server's log:\n" << LocalServerLog();
    EXPECT_TRUE(Kestrel::LocalServer::Instance().IsRunning());
    EXPECT_EQ(ServerManager::Instance()->GetClientName(ServerManager::Instance()->ClientID()), "Ann");
    // The local server is reached through a shared instance and not owned by the fixture, so the
    // test ends it itself.
    Kestrel::LocalServer::Instance().Stop();
}

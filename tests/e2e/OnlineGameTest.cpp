// Whole online games between separate processes: a kestrel-server and headless clients
// (one in a window on a private display, for the network panel) that each record a hash
// of the core's state after every step they ran.

#include "engine/ui/Theme.h"
#include "netplay/ReplayReader.h"
#include "libretro/CoreLocator.h"
#include "netplay/RollbackBuffer.h"
#include "netplay/SessionData.h"
#include "tests/libretro/TestRoms.h"
#include "tests/e2e/UdpRelayThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Process.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"


#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto PLAY_TIME = 20s;
constexpr auto LATE_JOIN_AFTER = 6s;
// Generous: sanitizer builds on a loaded machine start slowly.
constexpr auto STAGE_TIMEOUT = std::chrono::seconds(60);
// The last steps a client ran may still have been replayed had it gone on.
constexpr std::int32_t UNSETTLED_STEPS = Kestrel::RollbackBuffer::s_rollbackBufferSize + SessionData::MAXIMUM_SESSION_INPUT_LATENCY;

using StepHashes = std::map<std::int32_t, std::uint64_t>;

// What the clients play: a ROM file and the client options that go with it.
struct Game {
    std::filesystem::path rom;
    std::vector<std::string> options;
};

// The demo core, with any file for a game.
Game DemoGame(const KestrelTest::TempFolder& folder)
{
    std::filesystem::path rom = folder.Path() / "kestrel_demo.kdemo";
    std::ofstream(rom, std::ios::binary) << "Kestrel demo game for an online test\n";
    return {rom, {}};
}

// Debian's nestopia with a tiny image, pressing only the directions, B and A: its turbo
// buttons keep state outside its saved state, so replays with them would diverge.
Game NesGame(const KestrelTest::TempFolder& folder)
{
    std::filesystem::path rom = folder.Path() / "kestrel_test.nes";
    std::vector<std::uint8_t> image = KestrelTest::TestRoms::Nes();
    std::ofstream(rom, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    Libretro::CoreLocator::Places places;
    places.folders = Libretro::CoreLocator::SystemFolders();
    constexpr std::uint16_t DPAD_B_A = 0x01F1;  // B, Up, Down, Left, Right, A
    return {rom, {"--core", Libretro::CoreLocator::Find("nestopia_libretro", places).string(), "--random-buttons", std::to_string(DPAD_B_A)}};
}

// One client process and what it left behind.
class Client {
public:
    Client(const KestrelTest::TempFolder& folder, const Game& game, const std::string& name, const std::string& server,
           std::vector<std::string> extra)
        : m_name(name)
        , m_hashFile(folder.Path() / (name + ".hashes"))
    {
        std::filesystem::path data = folder.Path() / name;
        std::filesystem::create_directories(data);
        std::vector<std::string> arguments = {"--server", server, "--name", name, "--rom", game.rom.string(),
                                              "--data-dir", data.string(), "--hashes", m_hashFile.string()};
        arguments.insert(arguments.end(), game.options.begin(), game.options.end());
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        m_process = std::make_unique<KestrelTest::ChildProcess>(KESTREL_ONLINE_CLIENT, arguments);
    }

    // The line that holds `text`; fails the test when the client never prints it.
    std::string Await(const std::string& text, std::chrono::seconds timeout = STAGE_TIMEOUT) const
    {
        std::string line = m_process->WaitForLine(text, timeout);
        EXPECT_FALSE(line.empty()) << m_name << " never said \"" << text << "\":\n" << m_process->Output();
        return line;
    }

    void Terminate() { m_process->Terminate(); }
    void Stop() { m_process->Stop(); }
    void Signal(int signal) const { ::kill(m_process->Pid(), signal); }
    std::string Output() const { return m_process->Output(); }
    const std::string& Name() const { return m_name; }

    StepHashes Hashes() const
    {
        StepHashes hashes;
        std::ifstream in(m_hashFile);
        std::int32_t step = 0;
        std::uint64_t hash = 0;
        while (in >> step >> hash) {
            hashes[step] = hash;
        }
        return hashes;
    }

    // The replays, and the most steps one went back, from the summary printed at the end;
    // -1 without one.
    int Replays() const { return SummaryFigure("replayed "); }
    int DeepestReplay() const { return SummaryFigure("deepest replay "); }

    // It played until it was stopped, without a client error, and said how it went.
    void ExpectPlayedToTheEnd() const
    {
        std::string output = Output();
        EXPECT_EQ(output.find("client error"), std::string::npos) << m_name << " ended with a client error:\n" << output;
        EXPECT_NE(output.find("ended by the test"), std::string::npos) << m_name << " ended before it was stopped:\n" << output;
        EXPECT_GE(Replays(), 0) << m_name << " printed no summary:\n" << output;
        StepHashes hashes = Hashes();
        std::printf("%s: steps %d to %d, %d replays, the deepest %d steps\n", m_name.c_str(), hashes.empty() ? -1 : hashes.begin()->first,
                    hashes.empty() ? -1 : hashes.rbegin()->first, Replays(), DeepestReplay());
    }

private:
    int SummaryFigure(const std::string& label) const
    {
        std::string output = Output();
        std::size_t at = output.rfind(label);
        return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + label.size());
    }

    std::string m_name;
    std::filesystem::path m_hashFile;
    std::unique_ptr<KestrelTest::ChildProcess> m_process;
};

// Both clients ran every step from the later of their first steps (or `from`) up to
// `settled`, a few steps before the game's end that no client could still replay, and
// their states match at each. Returns how many steps were compared.
std::size_t ExpectSameStates(const Client& a, const Client& b, std::int32_t settled, std::int32_t from = 0)
{
    StepHashes first = a.Hashes();
    StepHashes second = b.Hashes();
    if (first.empty() || second.empty()) {
        ADD_FAILURE() << a.Name() << " or " << b.Name() << " ran no step";
        return 0;
    }
    std::size_t compared = 0;
    for (std::int32_t step = std::max({first.begin()->first, second.begin()->first, from}); step <= settled; ++step) {
        auto mine = first.find(step);
        auto other = second.find(step);
        if (mine == first.end() || other == second.end()) {
            ADD_FAILURE() << (mine == first.end() ? a.Name() : b.Name()) << " did not run step " << step << ", which the game reached";
            break;
        }
        ++compared;
        if (other->second != mine->second) {
            ADD_FAILURE() << a.Name() << " and " << b.Name() << " differ from step " << step;
            break;
        }
    }
    return compared;
}

// A poor network between one client and the server: 40-120 ms each way and 2% loss
// unless told otherwise.
KestrelTest::UdpRelay::Options PoorNetworkTo(std::uint16_t serverPort, KestrelTest::UdpRelay::Options options = {})
{
    options.seed = 7;
    return KestrelTest::UdpRelayThread::ToLoopback(serverPort, options);
}

enum class Link { Udp, UdpThroughPoorNetwork, WebSocket };

struct GameOfThree {
    std::vector<std::unique_ptr<Client>> clients;
};

// The client's recording of the game, played back headless and as fast as it goes;
// what the program said.
// The one recording in the client's data folder; empty when there is none.
std::filesystem::path RecordingOf(const KestrelTest::TempFolder& folder, const Client& client)
{
    std::vector<std::filesystem::path> recordings;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / client.Name() / "replays")) {
        recordings.push_back(entry.path());
    }
    EXPECT_EQ(recordings.size(), 1u) << client.Name();
    return recordings.empty() ? std::filesystem::path() : recordings[0];
}

std::string ReplayOf(const KestrelTest::TempFolder& folder, const Client& client, int expectedStatus)
{
    std::filesystem::path recording = RecordingOf(folder, client);
    if (recording.empty()) {
        return {};
    }
    std::filesystem::path data = folder.Path() / client.Name();
    auto result = KestrelTest::RunProgram(KESTREL_PROGRAM, {"--replay", recording.string(), "--headless", "--fast", "--data-dir", data.string()});
    EXPECT_EQ(result.status, expectedStatus) << client.Name() << ": " << result.out << result.err;
    return result.out;
}

struct ThreeOptions {
    // Where each one connects over reliable UDP, when not to the server itself.
    std::optional<std::uint16_t> annsPort;
    std::optional<std::uint16_t> bobsPort;
    std::optional<std::uint16_t> catsPort;
    std::vector<std::string> bobsExtra;
    // Called once all three hold slots, while they play.
    std::function<void(GameOfThree&)> whilePlaying;
};

// Ann opens a room and plays in slot 0, Bob joins and takes slot 1, and after a while
// Cat joins as a spectator, starts from a running client's state, then takes slot 2.
// All three play until Ann has played for the whole play time.
GameOfThree PlayThree(const KestrelTest::TempFolder& folder, const Game& played, KestrelTest::ServerProcess& server, Link link,
                      ThreeOptions options = {})
{
    std::vector<std::string> bobsArguments = {"--take-slot-after", "0.5"};
    bobsArguments.insert(bobsArguments.end(), options.bobsExtra.begin(), options.bobsExtra.end());
    std::string url = link == Link::WebSocket ? "ws://127.0.0.1:" + std::to_string(server.WebSocketPort())
                                              : "127.0.0.1:" + std::to_string(server.UdpPort());
    auto urlOf = [&url](std::optional<std::uint16_t> port) { return port ? "127.0.0.1:" + std::to_string(*port) : url; };
    GameOfThree game;
    game.clients.push_back(
        std::make_unique<Client>(folder, played, "Ann", urlOf(options.annsPort), std::vector<std::string>{"--create", "3"}));
    Client& ann = *game.clients[0];
    ann.Await("in slot 0");
    auto started = std::chrono::steady_clock::now();
    game.clients.push_back(std::make_unique<Client>(folder, played, "Bob", urlOf(options.bobsPort), bobsArguments));
    game.clients[1]->Await("in slot 1");
    std::this_thread::sleep_until(started + LATE_JOIN_AFTER);
    game.clients.push_back(std::make_unique<Client>(folder, played, "Cat", urlOf(options.catsPort), std::vector<std::string>{"--take-slot-after", "2"}));
    Client& cat = *game.clients[2];
    cat.Await("touched slot 2 of the strip");
    cat.Await("in slot 2");
    // Each one's strip shows all three.
    for (const auto& client : game.clients) {
        client->Await("strip: Ann Bob Cat");
    }
    if (options.whilePlaying) {
        options.whilePlaying(game);
    }
    std::this_thread::sleep_until(started + PLAY_TIME);
    // All at once: one that is still ending must not leave the others steps ahead of it.
    for (const auto& client : game.clients) {
        client->Terminate();
    }
    for (const auto& client : game.clients) {
        client->Stop();
    }
    return game;
}

// Every client played until it was stopped, without a client error; returns the last
// step that none of them could still have replayed.
std::int32_t ExpectAllPlayedToTheEnd(const GameOfThree& game)
{
    std::int32_t end = 0;
    for (const auto& client : game.clients) {
        client->ExpectPlayedToTheEnd();
        StepHashes hashes = client->Hashes();
        end = std::max(end, hashes.empty() ? 0 : hashes.rbegin()->first);
    }
    return end - UNSETTLED_STEPS;
}

void ExpectOneGame(const GameOfThree& game)
{
    ASSERT_EQ(game.clients.size(), 3u);
    const Client& ann = *game.clients[0];
    const Client& bob = *game.clients[1];
    const Client& cat = *game.clients[2];
    std::int32_t settled = ExpectAllPlayedToTheEnd(game);
    // Twenty seconds of steps at 60 a second, less the late start and what is unsettled.
    EXPECT_GT(ExpectSameStates(ann, bob, settled), 900u) << ann.Output() << bob.Output();
    EXPECT_GT(ExpectSameStates(ann, cat, settled), 300u) << cat.Output();
    EXPECT_GT(ExpectSameStates(bob, cat, settled), 300u);
    EXPECT_GT(cat.Hashes().begin()->first, 5 * 60) << "the late joiner starts from a running client's state, not from step 0";
}

class OnlineGame : public ::testing::Test {
protected:
    // A game of three with Bob behind a relay with the given delays and loss: it goes as
    // well as any, and Bob, who lost datagrams, repaired his late view of the others'
    // input by replays.
    void ExpectAGameThroughAPoorNetwork(KestrelTest::UdpRelay::Options network)
    {
        KestrelTest::UdpRelayThread relay(PoorNetworkTo(server.UdpPort(), network));
        ThreeOptions options;
        options.bobsPort = relay.Port();
        GameOfThree game = PlayThree(folder, DemoGame(folder), server, Link::UdpThroughPoorNetwork, options);
        ExpectOneGame(game);
        const Client& bob = *game.clients.at(1);
        EXPECT_GT(bob.Replays(), 0) << "the impaired player's late input was repaired:\n" << bob.Output();
        EXPECT_GT(relay.Dropped(), 0u);
    }

    KestrelTest::TempFolder folder;
    KestrelTest::ServerProcess server;
};

} // namespace

TEST_F(OnlineGame, ThreePlayersOverReliableUdpRunTheSameStates)
{
    ExpectOneGame(PlayThree(folder, DemoGame(folder), server, Link::Udp));
}

TEST_F(OnlineGame, ThreePlayersOverWebSocketRunTheSameStates)
{
    ExpectOneGame(PlayThree(folder, DemoGame(folder), server, Link::WebSocket));
}

TEST_F(OnlineGame, APoorNetworkToOnePlayerIsRepairedByRollbacksAndTheStatesStillMatch)
{
    ExpectAGameThroughAPoorNetwork({});
}

TEST_F(OnlineGame, ThreePlayersOfARealCoreRunTheSameStates)
{
    ExpectOneGame(PlayThree(folder, NesGame(folder), server, Link::Udp));
}

TEST_F(OnlineGame, AServerThatStopsEndsTheGameWithLostConnection11SecondsAfterItsLastReply)
{
    Game demo = DemoGame(folder);
    Client ann(folder, demo, "Ann", "127.0.0.1:" + std::to_string(server.UdpPort()), {"--create", "2"});
    ann.Await("in slot 0");
    Client bob(folder, demo, "Bob", "127.0.0.1:" + std::to_string(server.UdpPort()), {"--take-slot-after", "0.5"});
    bob.Await("in slot 1");
    std::this_thread::sleep_for(2s);
    server.Stop();
    for (const Client* client : {&ann, &bob}) {
        std::string line = client->Await("client error", 30s);
        EXPECT_NE(line.find("client error 1001,"), std::string::npos) << line;
        std::size_t comma = line.find(", ");
        double silence = comma == std::string::npos ? 0.0 : std::stod(line.substr(comma + 2));
        EXPECT_GE(silence, 11.0) << line;
        EXPECT_LE(silence, 12.5) << line;
    }
}

// A phone on a poor mobile link: every message waits behind a lost one on the reliable
// stream, so its input would reach the server too late to be taken without the copies
// that travel beside it.
TEST_F(OnlineGame, APlayerBehind150To250MillisecondsAnd5PercentLossPlaysToTheEndInStep)
{
    ExpectAGameThroughAPoorNetwork({.minimumDelay = 150ms, .maximumDelay = 250ms, .dropChance = 0.05});
}

// Everyone on a poor network: the player who supplies the late joiner's state resends
// pieces of it whose acknowledgements were lost after the server took it in, and is
// not cut off for them.
TEST_F(OnlineGame, ALateJoinerGetsTheStateOfAPlayerBehindAPoorNetworkAndAllPlayInStep)
{
    KestrelTest::UdpRelayThread relay(PoorNetworkTo(server.UdpPort()));
    ThreeOptions options;
    options.annsPort = options.bobsPort = options.catsPort = relay.Port();
    ExpectOneGame(PlayThree(folder, DemoGame(folder), server, Link::UdpThroughPoorNetwork, options));
    EXPECT_EQ(server.Output().find("cut off"), std::string::npos) << server.Output();
    EXPECT_GT(relay.Dropped(), 0u);
}

// A phone that sleeps for a few seconds mid-game: when it wakes, it must learn the
// room's clock again before it sends input, and take in the input of the steps it slept
// through before it runs them.
TEST_F(OnlineGame, APlayerStoppedFor5SecondsPlaysOnInStep)
{
    ThreeOptions options;
    options.whilePlaying = [](GameOfThree& game) {
        game.clients[1]->Signal(SIGSTOP);
        std::this_thread::sleep_for(5s);
        game.clients[1]->Signal(SIGCONT);
    };
    GameOfThree game = PlayThree(folder, DemoGame(folder), server, Link::Udp, options);
    ExpectOneGame(game);
    // Bob played on to the end, not only up to the stop.
    std::int32_t annsLast = game.clients[0]->Hashes().rbegin()->first;
    std::int32_t bobsLast = game.clients[1]->Hashes().rbegin()->first;
    EXPECT_GT(bobsLast, annsLast - 60) << game.clients[1]->Output();
}

TEST_F(OnlineGame, AGameThatDiffersIsDetectedByTheServerAndRepairedFromARestoreFrame)
{
    std::string corrupted;
    std::string detected;
    double latency = 0.0;
    // Bob starts about a second after Ann; all three hold slots by 9 s.
    ThreeOptions options;
    options.bobsExtra = {"--corrupt-after", "10"};
    options.whilePlaying = [&](GameOfThree& game) {
        corrupted = game.clients[1]->Await("corrupted the state after step");
        auto at = std::chrono::steady_clock::now();
        detected = server.WaitForLine("sync hashes differ at step", 10s);
        latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count();
        game.clients[1]->Await("resynchronised with the room from step");
    };
    GameOfThree game = PlayThree(folder, DemoGame(folder), server, Link::Udp, options);
    const Client& ann = *game.clients[0];
    const Client& bob = *game.clients[1];
    const Client& cat = *game.clients[2];
    ASSERT_FALSE(corrupted.empty());
    ASSERT_FALSE(detected.empty()) << server.Output();

    std::int32_t corruptedAfter = std::stoi(corrupted.substr(corrupted.rfind(' ') + 1));
    std::int32_t step = std::stoi(detected.substr(detected.find("at step ") + 8));
    // The state before the next hashed step is the first to differ.
    EXPECT_EQ(step, (corruptedAfter / 60 + 1) * 60) << detected;
    EXPECT_NE(detected.find("\"Bob\" differ from"), std::string::npos) << detected;
    EXPECT_LT(latency, 2.0) << "detected " << latency << " s after the corruption";
    std::printf("detected %.2f s after the corruption, at step %d\n", latency, step);

    std::string output = bob.Output();
    std::size_t at = output.find("resynchronised with the room from step ");
    ASSERT_NE(at, std::string::npos);
    std::int32_t restored = std::atoi(output.c_str() + at + std::strlen("resynchronised with the room from step "));
    EXPECT_NE(bob.Hashes().at(corruptedAfter), ann.Hashes().at(corruptedAfter)) << "the corruption took";
    std::int32_t settled = ExpectAllPlayedToTheEnd(game);
    EXPECT_GT(ExpectSameStates(ann, cat, settled), 300u);
    // From the restored step to the end, all three agree.
    EXPECT_GT(ExpectSameStates(ann, bob, settled, restored), 200u) << bob.Output();
    EXPECT_GT(ExpectSameStates(cat, bob, settled, restored), 200u);
    for (const Client* client : {&ann, &bob, &cat}) {
        EXPECT_EQ(client->Output().find("client error"), std::string::npos) << client->Output();
    }

    // Every recording plays back to every hash. Bob's holds his input up to before the
    // step whose hash differed (it was not final when the repair began), then goes on
    // from the room's state he restored.
    for (const Client* client : {&ann, &bob, &cat}) {
        std::string replay = ReplayOf(folder, *client, 0);
        EXPECT_NE(replay.find("the replay matches the recording"), std::string::npos) << client->Name() << ": " << replay;
    }
    ReplayReader::Replay bobs = ReplayReader::Read(RecordingOf(folder, bob));
    ASSERT_GE(bobs.segments.size(), 2u);
    const ReplayReader::Segment& repaired = bobs.segments.back();
    EXPECT_EQ(repaired.firstStep, restored);
    EXPECT_FALSE(repaired.state.empty());
    EXPECT_LE(bobs.segments[bobs.segments.size() - 2].EndStep(), step) << "no hash of his differing game";
}

// Bob plays in a window behind the poor network, with the network panel shown over his
// game, and saves a screenshot of it (kept in the build tree) after eight seconds.
TEST_F(OnlineGame, TheNetworkPanelShowsTheRollbacksOfAPlayerBehindAPoorNetwork)
{
    KestrelTest::VirtualDisplay display(1280, 720);
    KestrelTest::UdpRelayThread relay(PoorNetworkTo(server.UdpPort()));
    std::filesystem::path screenshots = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(screenshots);
    std::filesystem::path screenshot = screenshots / "NetworkPanelBehindAPoorNetwork.png";
    std::filesystem::remove(screenshot);
    Game demo = DemoGame(folder);
    Client ann(folder, demo, "Ann", "127.0.0.1:" + std::to_string(server.UdpPort()), {"--create", "2"});
    ann.Await("in slot 0");
    Client bob(folder, demo, "Bob", "127.0.0.1:" + std::to_string(relay.Port()),
               {"--take-slot-after", "0.5", "--screenshot", screenshot.string(), "--screenshot-after", "8"});
    std::string panel = bob.Await("network panel: ");
    for (int i = 0; i < 50 && !std::filesystem::exists(screenshot); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    bob.Stop();
    ann.Stop();

    EXPECT_NE(panel.find("Online: reliable UDP to 127.0.0.1:" + std::to_string(relay.Port()) + " | "), std::string::npos) << panel;
    std::size_t at = panel.find("Rollbacks last minute: ");
    ASSERT_NE(at, std::string::npos) << panel;
    EXPECT_GT(std::atoi(panel.c_str() + at + std::strlen("Rollbacks last minute: ")), 0) << panel;
    EXPECT_NE(panel.find("Input latency: "), std::string::npos) << panel;
    EXPECT_NE(panel.find("Sync hashes agreed: "), std::string::npos) << panel;

    // The panel's colour fills its corner of the picture, with text on it.
    SDL_Surface* file = IMG_Load(screenshot.c_str());
    ASSERT_NE(file, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(file);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(rgb->w, 1280);
    const Oak::Theme& theme = Oak::Theme::Current();
    auto near = [](const std::uint8_t* p, Oak::Color c, int tolerance) {
        return std::abs(p[0] - c.r * 255) <= tolerance && std::abs(p[1] - c.g * 255) <= tolerance && std::abs(p[2] - c.b * 255) <= tolerance;
    };
    int panelPixels = 0;
    int textPixels = 0;
    int area = 0;
    for (int y = 40; y < 240; ++y) {
        for (int x = 1280 - 500; x < 1280 - 40; ++x, ++area) {
            const std::uint8_t* p = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
            panelPixels += near(p, theme.panel, 24);
            textPixels += near(p, theme.text, 40);
        }
    }
    SDL_FreeSurface(rgb);
    EXPECT_GT(panelPixels, area / 2) << "the panel over the game";
    EXPECT_GT(textPixels, 500) << "its text";
}

// The impairment harness: plays whole online games between a kestrel-server and headless
// clients, with one client (and a late joiner, if asked for) behind a relay that delays,
// reorders and drops datagrams, optionally stopping a client for a while or killing it,
// and prints per client how its game ended and what it measured.

#include "catalogue/DemoCatalogue.h"
#include "catalogue/ZipWriter.h"
#include "cores/demo/DemoCore.h"
#include "netplay/RollbackBuffer.h"
#include "netplay/SessionData.h"
#include "tests/e2e/OnlineClientProcess.h"
#include "tests/e2e/UdpRelayThread.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using KestrelTest::OnlineClientProcess;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The longest wait for a client to print the line that shows it reached a stage; a wait that runs
// out yields an empty line, which counts as not reached.
constexpr auto STAGE_TIMEOUT = std::chrono::seconds(60);
// Steps at the end of a game that a client could still have replayed with late input. Their hashes
// may differ between clients without a fault, so the comparison leaves them out.
constexpr std::int32_t UNSETTLED_STEPS = Kestrel::RollbackBuffer::s_rollbackBufferSize + SessionData::MAXIMUM_SESSION_INPUT_LATENCY;

struct Options {
    int games = 1;
    double seconds = 60;
    int minimumDelay = 40;
    int maximumDelay = 120;
    double lossPercent = 2;
    std::uint32_t seed = 1;
    // Seconds into the game; negative for none.
    double lateJoinAt = -1;
    double pauseAt = -1;
    double pauseFor = 0;
    std::string pauseWho = "Bob";
    double killAt = -1;
    // The demo core's saved state in KiB; its own default when 0.
    int stateKib = 0;
    // Ann too plays behind the relay: she supplies the late joiner's launch data.
    bool annBehindRelay = false;
    // Where each game's outputs and hash files are kept; none when empty.
    std::string keep;
};

int Usage(const std::string& problem)
{
    std::fprintf(stderr,
                 "kestrel-netplay-harness: %s\n"
                 "usage: kestrel-netplay-harness [--games N] [--seconds S] [--delay MIN-MAX] [--loss PERCENT] [--seed N]\n"
                 "         [--late-join-at S] [--pause SECONDS --pause-at S [--pause-who Ann|Bob]] [--kill-at S] [--state-kib N]\n"
                 "         [--ann-behind-relay] [--keep DIR]\n"
                 "Ann plays on the server's own port unless asked otherwise, Bob (and Cat, the late joiner) behind the relay;\n"
                 "delays in ms.\n",
                 problem.c_str());
    return 2;
}

// Fills `options` from the arguments and returns what is wrong with them, or an empty text. An
// option given twice keeps its last value, and those not given keep their defaults.
std::string ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (name == "--ann-behind-relay") {
            options.annBehindRelay = true;
            continue;
        }
        // Every option past this point takes a value; the only flag was dealt with above, so it
        // may stand last.
        if (i + 1 >= argc) {
            return std::string(name) + " needs a value";
        }
        std::string value = argv[++i];
        try {
            if (name == "--games") {
                options.games = std::stoi(value);
            } else if (name == "--seconds") {
                options.seconds = std::stod(value);
            } else if (name == "--delay") {
                // Without a dash both bounds are the same: `80` gives 80 to 80, `40-120` gives 40
                // to 120. A leading dash leaves nothing before it to convert, so `-5` ends in the
                // handler below as a bad value.
                std::size_t dash = value.find('-');
                options.minimumDelay = std::stoi(value.substr(0, dash));
                options.maximumDelay = dash == std::string::npos ? options.minimumDelay : std::stoi(value.substr(dash + 1));
            } else if (name == "--loss") {
                options.lossPercent = std::stod(value);
            } else if (name == "--seed") {
                options.seed = static_cast<std::uint32_t>(std::stoul(value));
            } else if (name == "--late-join-at") {
                options.lateJoinAt = std::stod(value);
            } else if (name == "--pause") {
                options.pauseFor = std::stod(value);
            } else if (name == "--pause-at") {
                options.pauseAt = std::stod(value);
            } else if (name == "--pause-who") {
                options.pauseWho = value;
            } else if (name == "--keep") {
                options.keep = value;
            } else if (name == "--kill-at") {
                options.killAt = std::stod(value);
            } else if (name == "--state-kib") {
                options.stateKib = std::stoi(value);
            } else {
                return "unknown option " + std::string(name);
            }
        } catch (const std::exception&) {
            return "bad value " + value + " for " + std::string(name);
        }
    }
    // A pause needs both its length and its time, so either alone is refused; the defaults 0 and
    // -1 pass as no pause. A negative state size becomes huge as an unsigned number and fails the
    // upper bound.
    if (options.games < 1 || options.seconds <= 0 || options.minimumDelay < 0 || options.maximumDelay < options.minimumDelay ||
        options.lossPercent < 0 || options.lossPercent > 100 || (options.pauseFor > 0) != (options.pauseAt >= 0) ||
        (options.stateKib != 0 && (std::size_t(options.stateKib) < Demo::DemoCore::MIN_STATE_KIB ||
                                   std::size_t(options.stateKib) > Demo::DemoCore::MAX_STATE_KIB))) {
        return "the values do not fit together";
    }
    return {};
}

// One client's line: how its game ended and what it measured, compared with Ann's states.
bool Report(const OnlineClientProcess& client, const OnlineClientProcess::StepHashes& anns, bool killed, const std::string& serverLog)
{
    // The hashes and the summary figures are written as a client ends, so it has to be stopped
    // before it is reported on.
    std::optional<int> error = client.ClientError();
    OnlineClientProcess::StepHashes hashes = client.Hashes();
    std::string end = killed ? "killed" : error ? "client error " + std::to_string(*error) : "normal";
    std::printf("  %-4s end %s", client.Name().c_str(), end.c_str());
    if (!hashes.empty()) {
        // Sixty steps make a second here, so hashes from step 0 to step 7200 span 2 minutes, and
        // 30 replays in them print as 15.0 a minute.
        double minutes = (hashes.rbegin()->first - hashes.begin()->first) / 60.0 / 60.0;
        double replays = client.Figure("replayed ").value_or(0);
        std::printf(", replays/min %.1f, deepest replay %.0f steps, median ping %.0f ms", minutes > 0 ? replays / minutes : 0.0,
                    client.Figure("deepest replay ").value_or(0), client.Figure("median ping ").value_or(-1));
    }
    bool agrees = true;
    if (client.Name() != "Ann" && !killed) {
        KestrelTest::StateComparison comparison = KestrelTest::CompareStates(anns, hashes, UNSETTLED_STEPS);
        // Having nothing to compare counts as a failure, as it proves no agreement; a game shorter
        // than the unsettled steps ends that way.
        agrees = comparison.compared > 0 && !comparison.firstDifference;
        std::printf(", %zu settled steps compared with Ann: %s", comparison.compared,
                    comparison.firstDifference ? ("differ from step " + std::to_string(*comparison.firstDifference)).c_str()
                                               : agrees ? "all agree" : "none");
    }
    std::printf("\n");
    // What the server said about the client's input, when it refused it.
    for (std::size_t at = serverLog.find("\"" + client.Name() + "\" sent input"); error && at != std::string::npos;
         at = std::string::npos) {
        std::printf("       server: %s\n", serverLog.substr(at, serverLog.find('\n', at) - at).c_str());
    }
    // A killed client is not held to its error or its states, since its end was asked for.
    return (killed || !error) && agrees;
}

void Keep(const std::filesystem::path& from, const std::filesystem::path& to,
          const std::vector<std::unique_ptr<OnlineClientProcess>>& clients, const std::string& serverLog)
{
    std::filesystem::create_directories(to);
    for (const auto& client : clients) {
        std::filesystem::path hashes = from / (client->Name() + ".hashes");
        // A client ended by SIGKILL gets no chance to write its hashes, so the file may be absent.
        if (std::filesystem::exists(hashes)) {
            std::filesystem::copy_file(hashes, to / hashes.filename(), std::filesystem::copy_options::overwrite_existing);
        }
        std::ofstream(to / (client->Name() + ".log")) << client->Output();
    }
    std::ofstream(to / "server.log") << serverLog;
}

// The game file every client plays, with the demo core's own settings for the size of
// its saved state: what a late joiner's launch data carries.
void WriteGame(const std::filesystem::path& folder, int stateKib)
{
    // This call also creates the file with plain text when it is missing, which is all the default
    // size needs. Because it leaves an existing file alone, the clients started later keep the
    // archive written below.
    std::filesystem::path rom = OnlineClientProcess::Rom(folder);
    if (stateKib == 0) {
        return;
    }
    ZipWriter zip;
    zip.Add("README.txt", "Kestrel demo game for an online test with a saved state of " + std::to_string(stateKib) + " KiB\n");
    zip.Add(DemoCatalogue::SETTINGS_MEMBER, std::string(Demo::DemoCore::OPTION_STATE_SIZE) + "=" + std::to_string(stateKib) + "\n");
    std::vector<std::uint8_t> bytes = zip.Finish();
    std::ofstream(rom, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
}

// The size of the saved state in the last launch data the server sent, from its log.
std::string LaunchDataSize(const std::string& serverLog)
{
    const std::string label = " input records and ";
    std::size_t at = serverLog.rfind(label);
    if (at == std::string::npos) {
        return "no launch data logged";
    }
    at += label.size();
    return serverLog.substr(at, serverLog.find(" to ", at) - at);
}

// Plays one game: starts the server, the relay and the clients, runs the timed events on this
// thread, stops the clients and judges the results. The clients are declared after the server and
// the relay, so they are destroyed before them, even when an exception leaves early.
bool PlayGame(const Options& options, int game)
{
    KestrelTest::TempFolder folder;
    WriteGame(folder.Path(), options.stateKib);
    KestrelTest::ServerProcess server;
    // The percentage becomes a chance, 2 to 0.02. Adding the game's number gives each game its own
    // seed and keeps it repeatable: seed 1 makes 2 for game 1 and 3 for game 2.
    KestrelTest::UdpRelayThread relay(KestrelTest::UdpRelayThread::ToLoopback(
        server.UdpPort(), {.minimumDelay = std::chrono::milliseconds(options.minimumDelay),
                           .maximumDelay = std::chrono::milliseconds(options.maximumDelay),
                           .dropChance = options.lossPercent / 100.0,
                           .seed = options.seed + static_cast<std::uint32_t>(game)}));
    std::string impaired = "127.0.0.1:" + std::to_string(relay.Port());
    std::string annAddress = options.annBehindRelay ? impaired : "127.0.0.1:" + std::to_string(server.UdpPort());
    int players = options.lateJoinAt >= 0 ? 3 : 2;

    std::vector<std::unique_ptr<OnlineClientProcess>> clients;
    clients.push_back(std::make_unique<OnlineClientProcess>(folder.Path(), "Ann", annAddress,
                                                            std::vector<std::string>{"--create", std::to_string(players)}));
    // Bob starts only after this wait, so slot 0 is Ann's and his wait can look for slot 1.
    bool staged = !clients[0]->WaitFor("in slot 0", STAGE_TIMEOUT).empty();
    // The clock starts before Bob does, so the time he takes to start and take his slot counts
    // towards event times and the game's length.
    auto started = Clock::now();
    clients.push_back(std::make_unique<OnlineClientProcess>(folder.Path(), "Bob", impaired, std::vector<std::string>{"--take-slot-after", "0.5"}));
    staged = staged && !clients[1]->WaitFor("in slot 1", STAGE_TIMEOUT).empty();

    std::printf("game %d: %.0f s, %sBob%s behind %d-%d ms and %.1f%% loss each way\n", game, options.seconds,
                options.annBehindRelay ? "Ann, " : "", options.lateJoinAt >= 0 ? " and Cat" : "", options.minimumDelay,
                options.maximumDelay, options.lossPercent);
    struct Event {
        double at;
        std::function<void()> run;
    };
    std::vector<Event> events;
    bool killed = false;
    if (options.lateJoinAt >= 0) {
        // Cat is added at the back, so Ann and Bob keep the positions 0 and 1 that other steps
        // rely on. Waiting for her blocks this thread, and an event that falls due meanwhile runs
        // right after.
        events.push_back({options.lateJoinAt, [&] {
            clients.push_back(std::make_unique<OnlineClientProcess>(folder.Path(), "Cat", impaired,
                                                                    std::vector<std::string>{"--take-slot-after", "2"}));
            std::string line = clients.back()->WaitFor("playing from step", STAGE_TIMEOUT);
            std::size_t comma = line.find(", ");
            std::printf("  Cat  joined late: %s (launch data: %s)\n",
                        comma == std::string::npos ? "never played" : line.substr(comma + 2).c_str(), LaunchDataSize(server.Output()).c_str());
        }});
    }
    if (options.pauseAt >= 0) {
        events.push_back({options.pauseAt, [&] {
            for (auto& client : clients) {
                if (client->Name() == options.pauseWho) {
                    // SIGSTOP cannot be caught, so the client freezes without a word to the
                    // server, its sockets still open. This thread sleeps for the whole pause, so
                    // no other event can fall inside it.
                    client->Signal(SIGSTOP);
                    std::this_thread::sleep_for(Seconds(options.pauseFor));
                    client->Signal(SIGCONT);
                    std::printf("  %-4s stopped for %.1f s (SIGSTOP, SIGCONT) at %.1f s\n", client->Name().c_str(), options.pauseFor,
                                options.pauseAt);
                }
            }
        }});
    }
    if (options.killAt >= 0) {
        events.push_back({options.killAt, [&] {
            // Measures from the kill until the server logs the silence, looking every 10 ms for at
            // most 30 s.
            auto killedAt = Clock::now();
            clients[1]->Signal(SIGKILL);
            killed = true;
            while (server.Output().find("\"Bob\" has gone quiet") == std::string::npos && Clock::now() - killedAt < 30s) {
                std::this_thread::sleep_for(10ms);
            }
            std::printf("  Bob  killed at %.1f s; the server released its buttons %.2f s later\n", options.killAt,
                        Seconds(Clock::now() - killedAt).count());
        }});
    }
    // The events were added by kind, and the loop below sleeps towards each in turn, so they must
    // be in order of time.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    for (Event& event : events) {
        if (staged) {
            // Returns at once when an earlier event ran past this time.
            std::this_thread::sleep_until(started + Seconds(event.at));
            event.run();
        }
    }
    std::this_thread::sleep_until(started + Seconds(options.seconds));
    // Goes from the last client to the first, so Ann, whose states are the measure for the rest,
    // is the last to stop.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        (*it)->Stop();
    }
    // Comes before the check for a failed start, so the logs of a game that never began are kept
    // as well.
    if (!options.keep.empty()) {
        Keep(folder.Path(), std::filesystem::path(options.keep) / ("game" + std::to_string(game)), clients, server.Output());
    }
    if (!staged) {
        std::printf("  the game did not start:\n%s%s", clients[0]->Output().c_str(), clients[1]->Output().c_str());
        std::fflush(stdout);
        return false;
    }
    OnlineClientProcess::StepHashes anns = clients[0]->Hashes();
    bool good = true;
    for (const auto& client : clients) {
        // The report stands left of `&&` so that it runs, and prints its line, even after another
        // client has failed.
        good = Report(*client, anns, killed && client->Name() == "Bob", server.Output()) && good;
    }
    std::fflush(stdout);
    return good;
}

} // namespace

// Exits with 0 when each game was good, 1 when one failed or an exception ended the run, and 2 for
// bad arguments.
int main(int argc, char** argv)
{
    Options options;
    if (std::string problem = ParseOptions(argc, argv, options); !problem.empty()) {
        return Usage(problem);
    }
    int good = 0;
    try {
        for (int game = 1; game <= options.games; ++game) {
            good += PlayGame(options, game) ? 1 : 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrel-netplay-harness: %s\n", error.what());
        return 1;
    }
    std::printf("%d of %d games: every client played to the end without a client error and the settled steps agree\n", good,
                options.games);
    return good == options.games ? 0 : 1;
}

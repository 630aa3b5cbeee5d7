// kestrel_server_load: loads a kestrel-server on loopback with N rooms of two ENet
// players, each sending InputSync at 60 a second for a fixed time. It starts the build's
// server itself, or drives one already running (--connect), which may then be held to
// some cores with taskset; it pins nothing itself. Several sizes run one after the
// other against the same server. For each it reports the messages relayed per second,
// the relay latency (p50, p99), the messages lost, the players the server disconnected,
// and the CPU time of the server and of each of its threads over the sending.
#include "bench/server/LoadRun.h"
#include "net/EnetMemory.h"
#include "tests/support/ChildProcess.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace KestrelLoad;

namespace {

struct Settings {
    std::vector<int> rooms{100};
    int seconds = 10;
    int threads = 8;
    // The running server to load; none to start one.
    std::optional<std::string> host;
    std::uint16_t port = 0;
};

// Each room's two players are one server client each; the server takes at most 2800.
constexpr int MAX_ROOMS = 1390;
// Time for the server to let the players of one size go before the next size starts.
constexpr auto BETWEEN_SIZES = std::chrono::seconds(2);

std::optional<std::vector<int>> RoomCounts(const std::string& text)
{
    std::vector<int> counts;
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        int count = std::atoi(item.c_str());
        if (count < 1 || count > MAX_ROOMS) {
            return std::nullopt;
        }
        counts.push_back(count);
    }
    return counts.empty() ? std::nullopt : std::optional(counts);
}

// Loopback only: a load run never leaves the machine.
bool ParseConnect(const std::string& text, Settings& settings)
{
    auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string host = text.substr(0, colon);
    int port = std::atoi(text.c_str() + colon + 1);
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127 || port < 1 || port > 65535) {
        return false;
    }
    settings.host = host;
    settings.port = std::uint16_t(port);
    return true;
}

bool Parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string text = argv[i + 1];
        int value = std::atoi(text.c_str());
        if (name == "--rooms") {
            auto counts = RoomCounts(text);
            if (!counts) {
                return false;
            }
            settings.rooms = *counts;
        } else if (name == "--seconds" && value >= 1) {
            settings.seconds = value;
        } else if (name == "--threads" && value >= 1) {
            settings.threads = value;
        } else if (name != "--connect" || !ParseConnect(text, settings)) {
            return false;
        }
    }
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    bool help = argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
    if (help || !Parse(argc, argv, settings)) {
        (help ? std::cout : std::cerr) << "usage: kestrel_server_load [--rooms N[,N...] (1-" << MAX_ROOMS
                                        << ", 100)] [--seconds S (10)] [--threads T (8)] [--connect 127.x.x.x:PORT (a "
                                        << "running server, started with --max-connections-per-address of at least "
                                        << "twice the rooms; else one is started)]\n";
        return help ? 0 : 2;
    }
    Kestrel::EnetMemory::Initialize();
    int largest = *std::max_element(settings.rooms.begin(), settings.rooms.end());
    std::unique_ptr<KestrelTest::ChildProcess> started;
    std::optional<pid_t> server;
    std::string host = settings.host.value_or("127.0.0.1");
    std::uint16_t port = settings.port;
    if (settings.host) {
        server = ProcessCpu::FindUdpListener(port);
    } else {
        started = std::make_unique<KestrelTest::ChildProcess>(KESTREL_SERVER_PROGRAM,
            std::vector<std::string>{"--bind", "127.0.0.1", "--udp-port", "0", "--ws-port", "0", "--max-clients",
                std::to_string(2 * largest), "--max-connections-per-address", std::to_string(2 * largest),
                "--max-rooms", std::to_string(largest)});
        unsigned udpPort = 0;
        std::string line = started->WaitForLine("kestrel-server: listening on udp ", std::chrono::seconds(60));
        if (std::sscanf(line.c_str(), "kestrel-server: listening on udp %u", &udpPort) != 1) {
            std::cerr << "kestrel-server did not start:\n" << started->Output();
            return 1;
        }
        port = std::uint16_t(udpPort);
        server = started->Pid();
    }

    std::printf("kestrel-server under load on %s:%u\n", host.c_str(), unsigned(port));
    bool allRelayed = true;
    for (std::size_t i = 0; i < settings.rooms.size(); ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(BETWEEN_SIZES);
        }
        auto outcome = LoadRun::Once(host, port, settings.rooms[i], settings.threads, settings.seconds, server);
        if (!outcome) {
            return 1;
        }
        LoadRun::Report(settings.rooms[i], *outcome);
        std::fflush(stdout);
        allRelayed = allRelayed && outcome->IsClean();
    }
    return allRelayed ? 0 : 1;
}

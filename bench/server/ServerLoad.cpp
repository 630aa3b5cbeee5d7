// kestrel_server_load: loads a kestrel-server on loopback with N rooms of two ENet
// players, each sending InputSync at 60 a second for a fixed time. It starts the build's
// server itself, or drives one already running (--connect), which may then be held to
// some cores with taskset; it pins nothing itself. Several sizes run one after the
// other against the same server. For each it reports the messages relayed per second,
// the relay latency (p50, p99), the messages lost, the players the server disconnected,
// and the CPU time of the server and of each of its threads over the sending.
#include "bench/server/LoadThread.h"
#include "bench/server/ProcessCpu.h"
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

std::uint32_t Percentile(const std::vector<std::uint32_t>& sorted, double fraction)
{
    if (sorted.empty()) {
        return 0;
    }
    return sorted[std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())))];
}

struct Outcome {
    LoadThread::Results total;
    double seconds = 0;
    std::optional<ProcessCpu::Usage> cpu;
};

// One size: sets up the rooms, sends for the time asked, and lets the players go.
std::optional<Outcome> LoadOnce(const Settings& settings, const std::string& host, std::uint16_t port, int rooms,
    std::optional<pid_t> server)
{
    int threads = std::min(settings.threads, rooms);
    std::vector<std::unique_ptr<LoadThread>> loads;
    try {
        for (int t = 0; t < threads; ++t) {
            int share = rooms / threads + (t < rooms % threads ? 1 : 0);
            loads.push_back(std::make_unique<LoadThread>(host, port, share));
        }
        std::vector<std::future<void>> setUps;
        for (auto& load : loads) {
            setUps.push_back(std::async(std::launch::async, [&load] { load->SetUp(); }));
        }
        for (auto& setUp : setUps) {
            setUp.get();
        }
    } catch (const std::exception& failure) {
        std::cerr << "setting up " << rooms << " rooms failed: " << failure.what() << "\n";
        return std::nullopt;
    }

    auto duration = std::chrono::seconds(settings.seconds);
    auto start = LoadThread::Steady::now() + std::chrono::milliseconds(100);
    std::vector<std::future<LoadThread::Results>> runs;
    for (auto& load : loads) {
        runs.push_back(std::async(std::launch::async, [&load, start, duration] {
            return load->Run(start, duration, std::chrono::seconds(3));
        }));
    }
    Outcome outcome;
    outcome.seconds = settings.seconds;
    std::this_thread::sleep_until(start);
    std::optional<ProcessCpu::Usage> before = server ? ProcessCpu::Read(*server) : std::nullopt;
    std::this_thread::sleep_until(start + duration);
    if (before) {
        if (auto after = ProcessCpu::Read(*server)) {
            outcome.cpu = ProcessCpu::Difference(*before, *after);
        }
    }
    try {
        for (auto& run : runs) {
            auto results = run.get();
            outcome.total.sent += results.sent;
            outcome.total.relayed += results.relayed;
            outcome.total.disconnected += results.disconnected;
            outcome.total.skipped += results.skipped;
            outcome.total.latencies.insert(outcome.total.latencies.end(), results.latencies.begin(), results.latencies.end());
        }
    } catch (const std::exception& failure) {
        std::cerr << "the load run failed: " << failure.what() << "\n";
        return std::nullopt;
    }
    std::sort(outcome.total.latencies.begin(), outcome.total.latencies.end());
    return outcome;
}

void Report(int rooms, const Outcome& outcome)
{
    const LoadThread::Results& total = outcome.total;
    std::printf("%d rooms of 2 ENet players, InputSync at 60/s each for %.0f s\n", rooms, outcome.seconds);
    std::printf("  sent %llu, relayed %llu (%.0f relayed per second), lost %llu, players disconnected %llu\n",
        static_cast<unsigned long long>(total.sent), static_cast<unsigned long long>(total.relayed),
        double(total.relayed) / outcome.seconds, static_cast<unsigned long long>(total.sent - total.relayed),
        static_cast<unsigned long long>(total.disconnected));
    if (total.skipped > 0) {
        std::printf("  sends skipped because the load tool itself fell behind: %llu\n",
            static_cast<unsigned long long>(total.skipped));
    }
    std::printf("  relay latency p50 %.3f ms, p99 %.3f ms\n", Percentile(total.latencies, 0.50) / 1000.0,
        Percentile(total.latencies, 0.99) / 1000.0);
    if (!outcome.cpu) {
        std::printf("  server CPU unknown (no process of this user has the port open)\n");
        return;
    }
    std::printf("  server CPU %.2f s over %.0f s (%.1f%% of one core); by thread:", outcome.cpu->total, outcome.seconds,
        100.0 * outcome.cpu->total / outcome.seconds);
    for (const auto& [name, seconds] : outcome.cpu->threads) {
        std::printf(" %s %.1f%%", name.c_str(), 100.0 * seconds / outcome.seconds);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!Parse(argc, argv, settings)) {
        std::cerr << "usage: kestrel_server_load [--rooms N[,N...] (1-" << MAX_ROOMS << ", 100)] [--seconds S (10)] "
                  << "[--threads T (8)] [--connect 127.x.x.x:PORT (a running server; else one is started)]\n";
        return 2;
    }
    enet_initialize();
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
                std::to_string(2 * largest), "--max-rooms", std::to_string(largest)});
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
        auto outcome = LoadOnce(settings, host, port, settings.rooms[i], server);
        if (!outcome) {
            return 1;
        }
        Report(settings.rooms[i], *outcome);
        std::fflush(stdout);
        allRelayed = allRelayed && outcome->total.relayed > 0 && outcome->total.relayed == outcome->total.sent
            && outcome->total.disconnected == 0;
    }
    return allRelayed ? 0 : 1;
}

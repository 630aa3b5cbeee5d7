// kestrel_server_load: starts the build's kestrel-server on loopback and loads it with N
// rooms of two ENet players, each sending InputSync at 60 a second for a fixed time.
// Reports the messages relayed per second, the relay latency (p50, p99), the messages
// lost and the server's CPU time over the sending.
#include "bench/server/LoadThread.h"
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace KestrelLoad;

namespace {

struct Settings {
    int rooms = 100;
    int seconds = 10;
    int threads = 8;
};

// Each room's two players are one server client each; the server takes at most 2800.
constexpr int MAX_ROOMS = 1390;

bool Parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (name == "--rooms" && value >= 1 && value <= MAX_ROOMS) {
            settings.rooms = value;
        } else if (name == "--seconds" && value >= 1) {
            settings.seconds = value;
        } else if (name == "--threads" && value >= 1) {
            settings.threads = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

// The CPU time (user and system) that a process has used, in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The fields after the command name, which is in brackets and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) {
            user = std::stoull(field);
        } else if (number == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

std::uint32_t Percentile(const std::vector<std::uint32_t>& sorted, double fraction)
{
    if (sorted.empty()) {
        return 0;
    }
    return sorted[std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!Parse(argc, argv, settings)) {
        std::cerr << "usage: kestrel_server_load [--rooms N (1-" << MAX_ROOMS << ", 100)] [--seconds S (10)] "
                  << "[--threads T (8)]\n";
        return 2;
    }
    enet_initialize();
    KestrelTest::ChildProcess server(KESTREL_SERVER_PROGRAM,
        {"--bind", "127.0.0.1", "--udp-port", "0", "--ws-port", "0", "--max-clients",
            std::to_string(2 * settings.rooms), "--max-connections-per-address", std::to_string(2 * settings.rooms),
            "--max-rooms", std::to_string(settings.rooms)});
    unsigned udpPort = 0;
    std::string line = server.WaitForLine("kestrel-server: listening on udp ", std::chrono::seconds(60));
    if (std::sscanf(line.c_str(), "kestrel-server: listening on udp %u", &udpPort) != 1) {
        std::cerr << "kestrel-server did not start:\n" << server.Output();
        return 1;
    }

    int threads = std::min(settings.threads, settings.rooms);
    std::vector<std::unique_ptr<LoadThread>> loads;
    for (int t = 0; t < threads; ++t) {
        int rooms = settings.rooms / threads + (t < settings.rooms % threads ? 1 : 0);
        loads.push_back(std::make_unique<LoadThread>(std::uint16_t(udpPort), rooms));
    }
    try {
        std::vector<std::future<void>> setUps;
        for (auto& load : loads) {
            setUps.push_back(std::async(std::launch::async, [&load] { load->SetUp(); }));
        }
        for (auto& setUp : setUps) {
            setUp.get();
        }
    } catch (const std::exception& failure) {
        std::cerr << "setting up the rooms failed: " << failure.what() << "\n";
        return 1;
    }

    auto duration = std::chrono::seconds(settings.seconds);
    auto start = LoadThread::Steady::now() + std::chrono::milliseconds(100);
    std::vector<std::future<LoadThread::Results>> runs;
    for (auto& load : loads) {
        runs.push_back(std::async(std::launch::async, [&load, start, duration] {
            return load->Run(start, duration, std::chrono::seconds(3));
        }));
    }
    std::this_thread::sleep_until(start);
    double cpuBefore = CpuSeconds(server.Pid());
    std::this_thread::sleep_until(start + duration);
    double cpu = CpuSeconds(server.Pid()) - cpuBefore;

    LoadThread::Results total;
    try {
        for (auto& run : runs) {
            auto results = run.get();
            total.sent += results.sent;
            total.relayed += results.relayed;
            total.latencies.insert(total.latencies.end(), results.latencies.begin(), results.latencies.end());
        }
    } catch (const std::exception& failure) {
        std::cerr << "the load run failed: " << failure.what() << "\n";
        return 1;
    }
    std::sort(total.latencies.begin(), total.latencies.end());

    std::printf("kestrel-server under load: %d rooms of 2 ENet players, InputSync at 60/s each for %d s\n",
        settings.rooms, settings.seconds);
    std::printf("  sent %llu, relayed %llu (%.0f relayed per second), lost %llu\n",
        static_cast<unsigned long long>(total.sent), static_cast<unsigned long long>(total.relayed),
        double(total.relayed) / settings.seconds, static_cast<unsigned long long>(total.sent - total.relayed));
    std::printf("  relay latency p50 %.3f ms, p99 %.3f ms\n", Percentile(total.latencies, 0.50) / 1000.0,
        Percentile(total.latencies, 0.99) / 1000.0);
    std::printf("  server CPU %.2f s over %d s (%.1f%% of one core)\n", cpu, settings.seconds,
        100.0 * cpu / settings.seconds);
    return total.relayed > 0 && total.relayed == total.sent ? 0 : 1;
}

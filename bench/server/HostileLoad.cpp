// kestrel_server_hostile: the server's robustness run. It starts the build's server and
// first opens many WebSocket connections that each begin a 16 MiB frame, reporting the
// server's memory before, during and after. Then honest rooms of two ENet players play
// twice for the same time: once quietly, once while hostile clients flood it with
// garbage over both transports, open and drop connections, begin oversized frames and
// read nothing of what they ask for. It reports what the honest players lost and their
// relay latency both times, and fails when they lost input or the flooded p99 is over
// twice the quiet one (or the factor given).
#include "bench/server/HostilePeer.h"
#include "bench/server/LoadRun.h"
#include "net/EnetMemory.h"
#include "tests/server/RawPeers.h"
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace KestrelLoad;

namespace {

struct Settings {
    int rooms = 20;
    int seconds = 10;
    int oversized = 200;
    // How much the flood may raise the p99 relay latency; 0 leaves it unchecked.
    double p99Factor = 2.0;
};

bool Parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (name == "--rooms" && value >= 1 && value <= 500) {
            settings.rooms = value;
        } else if (name == "--seconds" && value >= 1) {
            settings.seconds = value;
        } else if (name == "--oversized" && value >= 0 && value <= 2000) {
            settings.oversized = value;
        } else if (name == "--p99-factor" && std::atof(argv[i + 1]) >= 0) {
            settings.p99Factor = std::atof(argv[i + 1]);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

// The server's resident memory in MiB, from /proc.
double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return -1;
}

// The loopback address of hostile connection `index`, `perAddress` to an address.
std::string HostileAddress(int index, int perAddress)
{
    return "127.0.1." + std::to_string(1 + index / perAddress);
}

// Connections that each begin a frame of 16 MiB and then wait; the memory the server
// holds for them, and how many it has closed.
void OversizedFrames(const Settings& settings, pid_t server, std::uint16_t webSocketPort, int perAddress)
{
    double before = ResidentMiB(server);
    std::vector<std::unique_ptr<KestrelTest::RawTcp>> connections;
    auto frame = HostilePeer::OversizedFrameStart(64 * 1024);
    int open = 0;
    for (int i = 0; i < settings.oversized; ++i) {
        auto tcp = std::make_unique<KestrelTest::RawTcp>(webSocketPort, HostileAddress(i, perAddress));
        open += tcp->HandshakeWebSocket() ? 1 : 0;
        tcp->Write(frame);
        connections.push_back(std::move(tcp));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double during = ResidentMiB(server);
    int closed = 0;
    for (auto& tcp : connections) {
        closed += tcp->WaitClosed(std::chrono::milliseconds(50)) ? 1 : 0;
    }
    connections.clear();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double after = ResidentMiB(server);
    std::printf("%d WebSocket connections (%d handshaken) each beginning a 16 MiB frame with 64 KiB of it\n",
        settings.oversized, open);
    std::printf("  server RSS before %.1f MiB, with them open %.1f MiB, after they closed %.1f MiB; the server "
                "closed %d of them\n",
        before, during, after, closed);
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    bool help = argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
    if (help || !Parse(argc, argv, settings)) {
        (help ? std::cout : std::cerr) << "usage: kestrel_server_hostile [--rooms N (1-500, 20)] [--seconds S (10)] "
                                          "[--oversized N (0-2000, 200)] [--p99-factor F (2; 0: unchecked)]\n";
        return help ? 0 : 2;
    }
    Kestrel::EnetMemory::Initialize();
    // The honest players all come from 127.0.0.1; each hostile address gets as much.
    int perAddress = std::max(16, 2 * settings.rooms);
    KestrelTest::ChildProcess server(KESTREL_SERVER_PROGRAM,
        {"--bind", "127.0.0.1", "--udp-port", "0", "--ws-port", "0", "--max-connections-per-address",
            std::to_string(perAddress)});
    unsigned udp = 0;
    unsigned ws = 0;
    std::string line = server.WaitForLine("kestrel-server: listening on udp ", std::chrono::seconds(60));
    if (std::sscanf(line.c_str(), "kestrel-server: listening on udp %u and ws %u", &udp, &ws) != 2) {
        std::cerr << "kestrel-server did not start:\n" << server.Output();
        return 1;
    }
    OversizedFrames(settings, server.Pid(), std::uint16_t(ws), perAddress);

    auto quiet = LoadRun::Once("127.0.0.1", std::uint16_t(udp), settings.rooms, 4, settings.seconds, server.Pid());
    if (!quiet) {
        return 1;
    }
    std::printf("quiet: ");
    LoadRun::Report(settings.rooms, *quiet);

    using Kind = HostilePeer::Kind;
    std::vector<std::unique_ptr<HostilePeer>> hostile;
    const std::pair<Kind, int> attacks[] = {
        {Kind::Garbage, 2}, {Kind::UdpGarbage, 2}, {Kind::Churn, 2}, {Kind::SlowReader, 8}, {Kind::Oversized, 2}};
    int address = 0;
    for (auto [kind, count] : attacks) {
        for (int i = 0; i < count; ++i) {
            hostile.push_back(std::make_unique<HostilePeer>(
                kind, "127.0.2." + std::to_string(1 + address++), std::uint16_t(udp), std::uint16_t(ws)));
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto flooded = LoadRun::Once("127.0.0.1", std::uint16_t(udp), settings.rooms, 4, settings.seconds, server.Pid());
    double rss = ResidentMiB(server.Pid());
    std::vector<std::pair<Kind, std::uint64_t>> actions;
    for (const auto& peer : hostile) {
        actions.emplace_back(peer->GetKind(), peer->Actions());
    }
    hostile.clear();
    if (!flooded) {
        return 1;
    }
    std::printf("flooded: ");
    LoadRun::Report(settings.rooms, *flooded);
    std::printf("  meanwhile, from %zu hostile clients:", actions.size());
    for (auto [kind, count] : attacks) {
        std::uint64_t total = 0;
        for (auto [done, n] : actions) {
            total += done == kind ? n : 0;
        }
        std::printf(" %llu %s;", static_cast<unsigned long long>(total), HostilePeer::Name(kind));
    }
    std::printf(" server RSS %.1f MiB at the end\n", rss);
    double ratio = double(flooded->Percentile(0.99)) / double(std::max<std::uint32_t>(1, quiet->Percentile(0.99)));
    bool held = quiet->IsClean() && flooded->IsClean() && (settings.p99Factor == 0 || ratio <= settings.p99Factor);
    std::printf("flooded p99 / quiet p99 = %.2f: %s\n", ratio, held ? "held" : "NOT held");
    return held ? 0 : 1;
}

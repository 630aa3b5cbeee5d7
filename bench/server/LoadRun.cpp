#include "bench/server/LoadRun.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <sys/resource.h>
#include <iostream>
#include <thread>

namespace KestrelLoad {

namespace {

// Files the load keeps open besides the players' sockets.
constexpr rlim_t SPARE_FILES = 64;

// Each player has a socket of its own: a thousand rooms need more open files than the
// usual soft limit, so it is raised as far as the hard limit allows.
bool AllowOpenFiles(int rooms)
{
    rlim_t needed = rlim_t(2 * rooms) + SPARE_FILES;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    if (limit.rlim_cur < needed && limit.rlim_max != limit.rlim_cur) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, std::max(needed, limit.rlim_cur));
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < needed) {
        std::cerr << rooms << " rooms need " << needed << " open files, and the limit is " << limit.rlim_cur
                  << " (ulimit -n)\n";
        return false;
    }
    return true;
}

} // namespace

bool LoadRun::Outcome::IsClean() const
{
    return total.relayed > 0 && total.relayed == total.sent && total.disconnected == 0;
}

std::uint32_t LoadRun::Outcome::Percentile(double fraction) const
{
    const std::vector<std::uint32_t>& sorted = total.latencies;
    if (sorted.empty()) {
        return 0;
    }
    return sorted[std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())))];
}

// One size: sets up the rooms, sends for the time asked, and lets the players go.
std::optional<LoadRun::Outcome> LoadRun::Once(const std::string& host, std::uint16_t port, int rooms, int threads,
    int seconds, std::optional<pid_t> server)
{
    threads = std::min(threads, rooms);
    if (!AllowOpenFiles(rooms)) {
        return std::nullopt;
    }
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

    auto duration = std::chrono::seconds(seconds);
    auto start = LoadThread::Steady::now() + std::chrono::milliseconds(100);
    std::vector<std::future<LoadThread::Results>> runs;
    for (auto& load : loads) {
        runs.push_back(std::async(std::launch::async, [&load, start, duration] {
            return load->Run(start, duration, std::chrono::seconds(3));
        }));
    }
    Outcome outcome;
    outcome.seconds = seconds;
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

void LoadRun::Report(int rooms, const Outcome& outcome)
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
    std::printf("  relay latency p50 %.3f ms, p99 %.3f ms\n", outcome.Percentile(0.50) / 1000.0,
        outcome.Percentile(0.99) / 1000.0);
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

} // namespace KestrelLoad

#pragma once

#include "bench/server/LoadThread.h"
#include "bench/server/ProcessCpu.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace KestrelLoad {

// One run of honest rooms against a server: sets up the rooms over several load threads,
// sends for the time asked, gathers what every thread measured and reports it.
class LoadRun {
public:
    struct Outcome {
        LoadThread::Results total;
        double seconds = 0;
        std::optional<ProcessCpu::Usage> cpu;

        // Every input relayed and nobody disconnected.
        bool IsClean() const;
        // A relay latency in microseconds, for a fraction of 0 to 1.
        std::uint32_t Percentile(double fraction) const;
    };

    // `server`: the server's process, to read its CPU time, when known. None when the
    // rooms could not be set up or the run failed (said on standard error).
    static std::optional<Outcome> Once(const std::string& host, std::uint16_t port, int rooms, int threads,
        int seconds, std::optional<pid_t> server);
    static void Report(int rooms, const Outcome& outcome);
};

} // namespace KestrelLoad

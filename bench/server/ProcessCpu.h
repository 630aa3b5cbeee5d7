#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace KestrelLoad {

// The CPU time of a process and of each of its threads, read from /proc.
class ProcessCpu {
public:
    struct Usage {
        // User and system time in seconds.
        double total = 0;
        // Each thread by its name and id ("name/tid"), with its time.
        std::vector<std::pair<std::string, double>> threads;
    };

    // None when the process is gone or cannot be read.
    static std::optional<Usage> Read(pid_t pid);
    // What each thread used between the two readings; threads that began in between count
    // from zero, those that ended are left out.
    static Usage Difference(const Usage& before, const Usage& after);
    // A process of this user with a UDP socket bound to `port`, found through the socket's inode.
    static std::optional<pid_t> FindUdpListener(unsigned port);
};

} // namespace KestrelLoad

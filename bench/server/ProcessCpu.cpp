/*
 * Reads processor times and socket tables from Linux's /proc as text. Read takes one snapshot of a
 * process and its threads, and Difference subtracts two of them to give the time used in between.
 * FindUdpListener goes from a port to the inodes of its sockets, then to a process holding one of
 * them open. Processes and threads may vanish during a scan, so entries that cannot be read are
 * passed over.
 */
#include "bench/server/ProcessCpu.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace KestrelLoad {

namespace {

// User plus system time of a /proc stat file, and the name in it.
std::optional<std::pair<std::string, double>> StatTimes(const std::filesystem::path& file)
{
    // A file that cannot be opened leaves the text empty, which fails the bracket test below and
    // gives none.
    std::ifstream stat(file);
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto open = text.find('(');
    // The last bracket, since the name itself may contain one: "7 (a) b) S" holds the name "a) b".
    auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return std::nullopt;
    }
    // The fields after the name, which is in brackets and may hold spaces.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    // Counting starts at 3 because the id and the name are fields 1 and 2. Field 14 is user time
    // and 15 system time, both in clock ticks: 250 and 50 at 100 ticks a second make 3 seconds.
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) {
            user = std::stoull(field);
        } else if (number == 15) {
            double ticks = double(user + std::stoull(field));
            return std::pair(text.substr(open + 1, close - open - 1), ticks / double(sysconf(_SC_CLK_TCK)));
        }
    }
    return std::nullopt;
}

std::set<std::string> UdpInodes(unsigned port)
{
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream lines(table);
        std::string line;
        // Drops the table's heading line.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            auto colon = local.rfind(':');
            // The port is in hexadecimal after the address, so "0100007F:1F90" is port 8080.
            if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port) {
                // Written as the links in a process's fd directory show a socket, so
                // FindUdpListener can compare the strings directly.
                inodes.insert("socket:[" + inode + "]");
            }
        }
    }
    return inodes;
}

} // namespace

std::optional<ProcessCpu::Usage> ProcessCpu::Read(pid_t pid)
{
    std::filesystem::path process = "/proc/" + std::to_string(pid);
    // The process's own file covers all its threads, including ended ones, so the total can exceed
    // the sum of the threads listed.
    auto whole = StatTimes(process / "stat");
    if (!whole) {
        return std::nullopt;
    }
    Usage usage;
    usage.total = whole->second;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        if (auto thread = StatTimes(task.path() / "stat")) {
            // The id keeps threads of the same name apart when Difference matches them up.
            usage.threads.emplace_back(thread->first + "/" + task.path().filename().string(), thread->second);
        }
    }
    return usage;
}

ProcessCpu::Usage ProcessCpu::Difference(const Usage& before, const Usage& after)
{
    std::map<std::string, double> earlier(before.threads.begin(), before.threads.end());
    Usage difference;
    difference.total = after.total - before.total;
    for (const auto& [name, seconds] : after.threads) {
        // The name is part of the key, so a thread renamed between the readings also counts from
        // zero.
        auto found = earlier.find(name);
        difference.threads.emplace_back(name, seconds - (found != earlier.end() ? found->second : 0.0));
    }
    return difference;
}

std::optional<pid_t> ProcessCpu::FindUdpListener(unsigned port)
{
    std::set<std::string> inodes = UdpInodes(port);
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = process.path().filename().string();
        // Only the directories named by a number are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code unreadable;
        // With an error code given, a directory that may not be read yields no entries instead of
        // throwing, and the search moves on.
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            // A descriptor closed in the meantime reads as an empty path, which matches no inode.
            if (inodes.contains(std::filesystem::read_symlink(fd.path(), gone).string())) {
                return pid_t(std::stoi(name));
            }
        }
    }
    return std::nullopt;
}

} // namespace KestrelLoad

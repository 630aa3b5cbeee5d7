#pragma once

#include "net/ServerConfig.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kestrel {

// A kestrel-server that the client starts on this computer, for a server of its list
// that is on a loopback address and does not answer. It listens on the ports the list
// names, writes its log to a file, and stops with the program (also when the program
// dies without stopping it).
class LocalServer {
public:
    static constexpr const char* PROGRAM = "kestrel-server";
    static constexpr const char* LOG_FILE = "kestrel-server.log";
    static constexpr std::uint16_t DEFAULT_UDP_PORT = 7000;
    static constexpr std::uint16_t DEFAULT_WS_PORT = 7001;

    struct Ports {
        std::uint16_t udp = DEFAULT_UDP_PORT;
        std::uint16_t ws = DEFAULT_WS_PORT;
        bool operator==(const Ports&) const = default;
    };

    // The one the program runs.
    static LocalServer& Instance();

    LocalServer() = default;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer();

    // Whether the entry's connect address is on this computer (127.0.0.0/8, ::1, localhost).
    static bool IsLoopback(const ServerConfig& server);
    // The ports of the list's loopback entries: the first reliable-UDP one and the first
    // WebSocket one (plain ws only); the server's defaults where the list names none.
    static Ports ListedPorts(const std::vector<ServerConfig>& servers);
    // kestrel-server beside the program, else in the build tree's server folder.
    static std::optional<std::filesystem::path> FindProgram();

    // Starts `program` on `ports`, its output going to `logFile`. False, with the reason
    // in the log, when it cannot be started or one is running already.
    bool Start(const std::filesystem::path& program, Ports ports, const std::filesystem::path& logFile);
    // Whether the started server is still running.
    bool IsRunning();
    // Whether it has said that both its listeners are up.
    bool IsListening();
    // Stops it (SIGTERM, then SIGKILL after two seconds) and waits for it.
    void Stop();

private:
    pid_t m_pid = -1;
    std::filesystem::path m_logFile;
};

} // namespace Kestrel

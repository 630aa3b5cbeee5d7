#pragma once

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KestrelTest {

// Starts the build's kestrel-server on free loopback ports and stops it at the end.
class ServerProcess {
public:
    struct Options {
        std::vector<std::string> extraArguments;
    };

    // Waits until the server listens. With `cpu`, every thread of the server is held to
    // that one processor (by taskset).
    explicit ServerProcess(Options options = {}, std::optional<int> cpu = std::nullopt);
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess(); // SIGTERM, then waits

    std::uint16_t UdpPort() const;
    std::uint16_t WebSocketPort() const;
    void Stop();                // SIGTERM and wait: for tests of a server that goes away
    std::string Output() const; // what it printed so far
    pid_t Pid() const;          // for signals: SIGSTOP holds it back as an overloaded server falls behind
    // The first line it printed that holds `text`, waiting for it; empty after the timeout.
    std::string WaitForLine(const std::string& text, std::chrono::seconds timeout) const;

private:
    std::unique_ptr<ChildProcess> m_process;
    std::uint16_t m_udpPort = 0;
    std::uint16_t m_webSocketPort = 0;
};

} // namespace KestrelTest

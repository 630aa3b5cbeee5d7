#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace KestrelServer {

// Who may open a connection, shared by both listeners: at most so many connections at
// once, and at most so many from one address, counted from the moment a connection is
// accepted (a WebSocket still in its handshake counts), so that one address cannot take
// every place. Safe to use from any thread.
class ConnectionGate {
public:
    using LogLine = std::function<void(const std::string&)>;

    ConnectionGate(std::size_t maxConnections, std::size_t maxPerAddress, LogLine log);

    // Takes a place for a connection from `address` (an IP address as text); false, with
    // a line in the log that names `origin`, when the server or the address has no more.
    bool Admit(const std::string& address, const std::string& origin);
    // Gives back the place of a connection that Admit let in.
    void Release(const std::string& address);

    std::size_t MaxPerAddress() const { return m_maxPerAddress; }
    std::size_t Open() const;
    void Log(const std::string& line) const;

private:
    std::size_t m_maxConnections;
    std::size_t m_maxPerAddress;
    LogLine m_log;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::size_t> m_perAddress;
    std::size_t m_open = 0;
};

} // namespace KestrelServer

#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace KestrelTest {

// A UDP relay that stands for a poor network between clients and a server: each
// datagram, either way, is dropped with a chance or else held back for a random delay
// within a range, so datagrams also overtake one another. Each client address gets an
// upstream socket of its own, so the server sees one peer per client.
class UdpRelay {
public:
    struct Options {
        std::uint16_t listenPort = 0;
        sockaddr_in target{};
        std::chrono::milliseconds minimumDelay{40};
        std::chrono::milliseconds maximumDelay{120};
        double dropChance = 0.02;
        std::uint32_t seed = 1;
    };

    explicit UdpRelay(Options options);
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;
    ~UdpRelay();

    std::uint16_t Port() const { return m_port; }
    // Relays until Stop, from any thread.
    void Run();
    void Stop() { m_stop = true; }

    std::uint64_t Relayed() const { return m_relayed; }
    std::uint64_t Dropped() const { return m_dropped; }

private:
    using Clock = std::chrono::steady_clock;

    struct Datagram {
        Clock::time_point due;
        int socket;
        sockaddr_in to;
        std::vector<std::uint8_t> bytes;

        bool operator>(const Datagram& other) const { return due > other.due; }
    };

    static int OpenSocket(std::uint16_t port);
    void ReceiveFromClients();
    void ReceiveFromServer(int upstream, const sockaddr_in& client);
    int UpstreamFor(const sockaddr_in& client);
    void Schedule(int socket, const sockaddr_in& to, std::vector<std::uint8_t> bytes);
    void SendDue();
    int Timeout() const;

    Options m_options;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    // Client address (as one number) to its upstream socket.
    std::map<std::uint64_t, int> m_upstreams;
    std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> m_pending;
    std::mt19937 m_random;
    std::atomic<bool> m_stop{false};
    std::uint64_t m_relayed = 0;
    std::uint64_t m_dropped = 0;
};

} // namespace KestrelTest

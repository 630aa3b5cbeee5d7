/*
 * Sends numbered datagrams from a client through a running relay to a server that echoes them,
 * then judges the relay by what comes back. The relay and the echo each have a thread, while the
 * test's own thread sends everything first and collects afterwards. Each payload is the index of
 * its send time, which gives both the round trip and the order. The checks are statistical, so
 * their bounds leave room around the expected values.
 */
#include "tests/e2e/UdpRelay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A UDP socket on a free loopback port.
struct Socket {
    Socket()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The port stays zero, which lets the kernel pick a free one; getsockname then reads back
        // which it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Socket() { ::close(fd); }

    sockaddr_in Address() const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    int fd;
    std::uint16_t port;
};

} // namespace

TEST(UdpRelay, DatagramsEitherWayAreDelayedWithinTheRangeReorderedOrDropped)
{
    Socket server;
    Socket client;
    KestrelTest::UdpRelay::Options options;
    options.target = server.Address();
    options.minimumDelay = 20ms;
    options.maximumDelay = 60ms;
    options.dropChance = 0.1;
    KestrelTest::UdpRelay relay(options);
    std::thread running([&] { relay.Run(); });

    // Echoes what reaches the server, back through the relay.
    std::thread echo([&] {
        std::uint8_t bytes[16];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        pollfd watched{server.fd, POLLIN, 0};
        // Half a second of silence ends the echo thread, so it needs no stop signal.
        while (::poll(&watched, 1, 500) > 0) {
            ssize_t received = ::recvfrom(server.fd, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &length);
            ::sendto(server.fd, bytes, static_cast<std::size_t>(received), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    });

    constexpr int SENT = 400;
    // Keeps the loopback address and swaps in the relay's port, so nothing goes to the server
    // directly.
    sockaddr_in relayAddress = server.Address();
    relayAddress.sin_port = htons(relay.Port());
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> sentAt(SENT);
    for (int i = 0; i < SENT; ++i) {
        sentAt[static_cast<std::size_t>(i)] = Clock::now();
        ::sendto(client.fd, &i, sizeof i, 0, reinterpret_cast<sockaddr*>(&relayAddress), sizeof relayAddress);
        // Sends are about 0.2 ms apart while delays vary by 40 ms each way, so many datagrams can
        // overtake others.
        std::this_thread::sleep_for(200us);
    }
    int back = 0;
    bool overtaken = false;
    int last = -1;
    Clock::duration shortest = 1h;
    pollfd watched{client.fd, POLLIN, 0};
    // The longest planned round trip is 2 x 60 = 120 ms, so 400 ms of silence means that nothing
    // more is coming.
    while (::poll(&watched, 1, 400) > 0) {
        int number = 0;
        ::recv(client.fd, &number, sizeof number, 0);
        shortest = std::min(shortest, Clock::now() - sentAt[static_cast<std::size_t>(number)]);
        overtaken = overtaken || number < last;
        last = number;
        ++back;
    }
    relay.Stop();
    // The relay's counters are plain integers, so Dropped is read after its thread has ended.
    running.join();
    echo.join();

    // Both ways, a datagram comes back with a chance of 0.9 x 0.9.
    EXPECT_GT(back, SENT * 70 / 100);
    // Of 400 sent, 400 x 0.81 = 324 are expected back; the bounds are 280 and 368.
    EXPECT_LT(back, SENT * 92 / 100);
    EXPECT_GE(shortest, 40ms) << "twice the shortest delay";
    EXPECT_TRUE(overtaken);
    EXPECT_GT(relay.Dropped(), 0u);
}

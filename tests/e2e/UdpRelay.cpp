/*
 * Passes UDP datagrams between clients and one target on the loopback interface, losing some at
 * random and delaying the rest. Run does all of it in one loop: it waits for an arrival or the
 * next due time, hands what arrived to Schedule, and lets SendDue send what has waited long
 * enough. Each client gets an upstream socket of its own, which is how a reply from the target
 * finds its way back to the right client.
 */
#include "tests/e2e/UdpRelay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace KestrelTest {

namespace {

// Larger than any UDP datagram can be, so none is cut short on receipt.
constexpr std::size_t MAXIMUM_DATAGRAM = 65536;
// How often Run looks at the stop flag when nothing is due.
constexpr int IDLE_POLL_MS = 50;

// The address sits above the 16 bits of the port, both left in network order: address 0xAABBCCDD
// and port 0x1122 give 0xAABBCCDD1122. Run takes the key apart the same way.
std::uint64_t AddressKey(const sockaddr_in& address)
{
    return std::uint64_t(address.sin_addr.s_addr) << 16 | address.sin_port;
}

} // namespace

UdpRelay::UdpRelay(Options options) : m_options(options), m_random(options.seed)
{
    m_listen = OpenSocket(options.listenPort);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    // Read back from the socket, because with port 0 the system chooses the number.
    m_port = ntohs(bound.sin_port);
}

UdpRelay::~UdpRelay()
{
    for (auto [client, upstream] : m_upstreams) {
        ::close(upstream);
    }
    ::close(m_listen);
}

int UdpRelay::OpenSocket(std::uint16_t port)
{
    int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket < 0) {
        throw std::runtime_error("cannot open a UDP socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Port 0 binds to any free port. On failure the socket is closed here, as no caller has it
    // yet.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        throw std::runtime_error("cannot bind a UDP socket to port " + std::to_string(port));
    }
    return socket;
}

void UdpRelay::Run()
{
    while (!m_stop) {
        // Built anew on each pass because new clients add sockets. Entry 0 is the listening
        // socket, and entry i belongs to clients[i - 1].
        std::vector<pollfd> watched = {{m_listen, POLLIN, 0}};
        std::vector<sockaddr_in> clients;
        for (auto [key, upstream] : m_upstreams) {
            watched.push_back({upstream, POLLIN, 0});
            sockaddr_in client{};
            client.sin_family = AF_INET;
            client.sin_addr.s_addr = static_cast<in_addr_t>(key >> 16);
            client.sin_port = static_cast<in_port_t>(key & 0xFFFF);
            clients.push_back(client);
        }
        if (::poll(watched.data(), watched.size(), Timeout()) > 0) {
            if (watched[0].revents & POLLIN) {
                ReceiveFromClients();
            }
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].revents & POLLIN) {
                    ReceiveFromServer(watched[i].fd, clients[i - 1]);
                }
            }
        }
        // Runs after a timeout too, since delayed datagrams fall due without new traffic.
        SendDue();
    }
}

void UdpRelay::ReceiveFromClients()
{
    std::vector<std::uint8_t> bytes(MAXIMUM_DATAGRAM);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t received = ::recvfrom(m_listen, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
    if (received < 0) {
        return;
    }
    bytes.resize(static_cast<std::size_t>(received));
    Schedule(UpstreamFor(from), m_options.target, std::move(bytes));
}

void UdpRelay::ReceiveFromServer(int upstream, const sockaddr_in& client)
{
    std::vector<std::uint8_t> bytes(MAXIMUM_DATAGRAM);
    ssize_t received = ::recv(upstream, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (received < 0) {
        return;
    }
    bytes.resize(static_cast<std::size_t>(received));
    // Sent from the listening socket, so the client sees the reply come from the port it wrote to.
    Schedule(m_listen, client, std::move(bytes));
}

int UdpRelay::UpstreamFor(const sockaddr_in& client)
{
    auto [entry, added] = m_upstreams.try_emplace(AddressKey(client), -1);
    if (added) {
        entry->second = OpenSocket(0);
    }
    return entry->second;
}

void UdpRelay::Schedule(int socket, const sockaddr_in& to, std::vector<std::uint8_t> bytes)
{
    if (std::bernoulli_distribution(m_options.dropChance)(m_random)) {
        ++m_dropped;
        return;
    }
    // Each datagram draws its own delay, so order can change: one arriving at 0 ms with a delay of
    // 70 leaves after one arriving at 10 ms with a delay of 25.
    std::uniform_int_distribution<long> delay(m_options.minimumDelay.count(), m_options.maximumDelay.count());
    m_pending.push({Clock::now() + std::chrono::milliseconds(delay(m_random)), socket, to, std::move(bytes)});
}

void UdpRelay::SendDue()
{
    Clock::time_point now = Clock::now();
    // Stops at the first datagram not yet due, which relies on the queue keeping the earliest on
    // top.
    while (!m_pending.empty() && m_pending.top().due <= now) {
        // A reference into the queue, so the pop has to come after the last use.
        const Datagram& datagram = m_pending.top();
        ::sendto(datagram.socket, datagram.bytes.data(), datagram.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&datagram.to),
                 sizeof datagram.to);
        ++m_relayed;
        m_pending.pop();
    }
}

int UdpRelay::Timeout() const
{
    if (m_pending.empty()) {
        return IDLE_POLL_MS;
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(m_pending.top().due - Clock::now()).count();
    // Due in 120 ms gives 50, in 12 ms gives 12, and 3 ms overdue gives 0; a negative timeout
    // would make poll wait without end.
    return static_cast<int>(std::clamp<long>(wait, 0, IDLE_POLL_MS));
}

} // namespace KestrelTest

/*
 * Measures round trips on one thread per ping. Start hands back a shared result at once; the
 * thread resolves the address, opens a socket by the first method that works, sends one request
 * and waits for the matching answer, then stores the milliseconds or a failure. An event
 * descriptor polled beside each socket lets the destructor end the waits, and it is closed only
 * after all threads are joined. The mutex guards the list of workers, not their results.
 */
#include "engine/SystemPingSource.h"

#include "engine/IcmpEcho.h"
#include "engine/OakUtils.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Oak {

namespace {

constexpr std::size_t RECEIVE_BUFFER_SIZE = 1500;

using SteadyClock = std::chrono::steady_clock;

// The storage is large enough for IPv4 and IPv6 addresses alike; `length` tells how much is used.
struct Target {
    sockaddr_storage address{};
    socklen_t length = 0;

    bool IsIpv6() const { return address.ss_family == AF_INET6; }
};

// Owns one socket descriptor.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    // The source is left with -1, so the descriptor is closed only once.
    Socket(Socket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Socket& operator=(Socket&&) = delete;
    ~Socket()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

std::uint64_t RandomNumber()
{
    // One generator per thread needs no lock between pings.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

std::optional<Target> Resolve(const std::string& address)
{
    addrinfo hints{};
    // Accepts either family; the first address found is used.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (address.empty() || ::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return std::nullopt;
    }
    Target target;
    std::memcpy(&target.address, found->ai_addr, found->ai_addrlen);
    target.length = found->ai_addrlen;
    ::freeaddrinfo(found);
    return target;
}

void SetPort(Target& target, std::uint16_t port)
{
    if (target.IsIpv6()) {
        reinterpret_cast<sockaddr_in6*>(&target.address)->sin6_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in*>(&target.address)->sin_port = htons(port);
    }
}

// A socket of the method, connected to the target so that it hears only the target.
Socket Open(SystemPingSource::Method method, Target target, const std::optional<SystemPingSource::EchoProbe>& probe)
{
    using Method = SystemPingSource::Method;
    int family = target.address.ss_family;
    int icmp = target.IsIpv6() ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
    int fd = -1;
    switch (method) {
    case Method::IcmpDatagram:
        fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, icmp);
        break;
    case Method::IcmpRaw:
        fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, icmp);
        break;
    case Method::UdpEcho:
        if (probe) {
            fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            // Changes only this function's copy of the target, so the caller's keeps its port.
            SetPort(target, probe->port);
        }
        break;
    }
    Socket socket(fd);
    // If connecting fails, the local Socket closes the descriptor on return. The caller sees the
    // same closed socket whether creation, connection or a missing probe was the cause.
    if (!socket.IsOpen() || ::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&target.address), target.length) != 0) {
        return Socket(-1);
    }
    return socket;
}

std::string Describe(std::optional<SystemPingSource::Method> method, const std::optional<SystemPingSource::EchoProbe>& probe)
{
    if (!method) {
        return "Ping: ICMP echo is not allowed here and no probe port is set; pings fail";
    }
    switch (*method) {
    case SystemPingSource::Method::IcmpDatagram:
        return "Ping: ICMP echo through an unprivileged datagram socket";
    case SystemPingSource::Method::IcmpRaw:
        return "Ping: ICMP echo through a raw socket";
    case SystemPingSource::Method::UdpEcho:
        break;
    }
    // Only UdpEcho gets here, and Open yields a socket for it only when a probe is set.
    return "Ping: ICMP echo is not allowed here; timing probe datagrams to UDP port " + std::to_string(probe->port) + " instead";
}

// Waits for a packet on `socket` until `deadline`; false when the time ran out, the
// source is stopping or the socket failed (a UDP port that nothing listens on).
bool AwaitPacket(const Socket& socket, int stopEvent, SteadyClock::time_point deadline, std::vector<std::uint8_t>& packet)
{
    while (true) {
        // Rounds up, so 0.4 ms left polls for 1 ms instead of counting as expired. It is worked
        // out anew on each turn, so interruptions do not extend the wait.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd fds[2] = {{socket.Fd(), POLLIN, 0}, {stopEvent, POLLIN, 0}};
        int ready = ::poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // Checked before the socket, so stopping wins over a packet that has arrived.
        if (fds[1].revents) {
            return false;
        }
        if (!fds[0].revents) {
            continue;
        }
        // Restores the full size, as an earlier packet may have shrunk the buffer.
        packet.resize(RECEIVE_BUFFER_SIZE);
        // poll can report a packet that recv then does not find; without MSG_DONTWAIT the thread
        // could block past its deadline.
        ssize_t received = ::recv(socket.Fd(), packet.data(), packet.size(), MSG_DONTWAIT);
        if (received >= 0) {
            packet.resize(static_cast<std::size_t>(received));
            return true;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
    }
}

} // namespace

SystemPingSource::SystemPingSource() : SystemPingSource(Options{}) {}

SystemPingSource::SystemPingSource(Options options)
    : m_options(std::move(options)), m_stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_stopEvent < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd for the ping");
    }
}

SystemPingSource::~SystemPingSource()
{
    std::uint64_t one = 1;
    // No one reads the event back, so it stays readable and this one write wakes every worker.
    [[maybe_unused]] ssize_t written = ::write(m_stopEvent, &one, sizeof one);
    {
        std::lock_guard lock(m_workersMutex);
        for (Worker& worker : m_workers) {
            worker.thread.join();
        }
    }
    ::close(m_stopEvent);
}

std::shared_ptr<const PingResult> SystemPingSource::Start(const std::string& address)
{
    auto result = std::make_shared<PingResult>();
    std::lock_guard lock(m_workersMutex);
    ReapFinished();
    // The thread and the worker entry share the result, so it lives on even if the caller drops
    // its pointer.
    m_workers.push_back({std::thread([this, address, result] { Run(address, result); }), result});
    return result;
}

void SystemPingSource::Run(const std::string& address, const std::shared_ptr<PingResult>& result)
{
    result->Finish(Echo(address));
}

int SystemPingSource::Echo(const std::string& address)
{
    std::optional<Target> target = Resolve(address);
    if (!target) {
        return PingResult::FAILED;
    }
    for (Method method : m_options.methods) {
        Socket socket = Open(method, *target, m_options.probe);
        // Only a method that cannot open a socket passes the turn to the next; once one opens, its
        // outcome is final.
        if (!socket.IsOpen()) {
            continue;
        }
        AnnounceMethod(method);
        // Random values tell this ping's reply from those to other pings.
        IcmpEcho::Request request{target->IsIpv6(), static_cast<std::uint16_t>(RandomNumber()),
                                  static_cast<std::uint16_t>(RandomNumber()), RandomNumber()};
        std::vector<std::uint8_t> sent =
            method == Method::UdpEcho ? m_options.probe->datagram(request.token) : IcmpEcho::Encode(request);
        // A raw IPv4 socket delivers the IP header before the ICMP message, a raw IPv6 one does
        // not, so the first flag is for raw IPv4 alone.
        IcmpEcho::Framing framing{method == Method::IcmpRaw && !target->IsIpv6(), method == Method::IcmpRaw};

        // Taken after lookup and socket setup, so neither counts towards the time.
        SteadyClock::time_point start = SteadyClock::now();
        if (::send(socket.Fd(), sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) {
            return PingResult::FAILED;
        }
        std::vector<std::uint8_t> packet;
        // The deadline is fixed from the start, so unrelated packets are skipped without
        // prolonging the ping.
        while (AwaitPacket(socket, m_stopEvent, start + m_options.timeout, packet)) {
            bool answered = method == Method::UdpEcho ? packet == sent : IcmpEcho::IsReply(packet, request, framing);
            if (answered) {
                // Fractions are dropped: 12.9 ms gives 12, and under a millisecond gives 0.
                auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
                return static_cast<int>(elapsed.count());
            }
        }
        return PingResult::FAILED;
    }
    AnnounceMethod(std::nullopt);
    return PingResult::FAILED;
}

void SystemPingSource::ReapFinished()
{
    std::erase_if(m_workers, [](Worker& worker) {
        if (!worker.result->IsDone()) {
            return false;
        }
        // Storing the result is the last thing Run does, so this join is brief.
        worker.thread.join();
        return true;
    });
}

void SystemPingSource::AnnounceMethod(std::optional<Method> method)
{
    int code = method ? static_cast<int>(*method) : NO_METHOD;
    // The atomic exchange lets one thread log each change: repeated pings by the same method log
    // it once.
    if (m_announcedMethod.exchange(code) != code) {
        OakUtils::Log(Describe(method, m_options.probe));
    }
}

} // namespace Oak

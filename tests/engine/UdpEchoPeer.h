/*
 * Runs a small UDP server on a thread of its own, for tests that need a peer to talk to. The
 * constructor binds a socket to the loopback address on a free port and starts the thread, which
 * waits on the socket and on an event descriptor at once. The destructor signals that descriptor
 * to end the thread. A test sends to Port() and can compare Received() with what it sent.
 */
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace KestrelTest {

// A UDP port on the loopback address that answers what it receives: with the same bytes,
// with altered bytes, or not at all, as a test needs.
class UdpEchoPeer {
public:
    enum class Answer { Same, Altered, None };

    explicit UdpEchoPeer(Answer answer = Answer::Same, bool ipv6 = false) : m_answer(answer)
    {
        m_fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            length = sizeof *in6;
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
            in4->sin_family = AF_INET;
            in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *in4;
        }
        // The port in the address was left at 0, so bind picks a free one and getsockname reads
        // back which it was.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot open the UDP echo peer");
        }
        m_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        // Comes last, because the thread uses the socket as soon as it runs.
        m_thread = std::thread([this] { Serve(); });
    }

    UdpEchoPeer(const UdpEchoPeer&) = delete;
    UdpEchoPeer& operator=(const UdpEchoPeer&) = delete;

    ~UdpEchoPeer()
    {
        // A nonzero count makes the event descriptor readable, which wakes the poll. The
        // descriptors are closed after the join, when the thread no longer uses them.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_fd);
        ::close(m_stop);
    }

    std::uint16_t Port() const { return m_port; }
    int Received() const { return m_received.load(); }

private:
    void Serve()
    {
        while (true) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents) {
                return;
            }
            // A longer datagram is cut to 2048 bytes, and so is its answer.
            std::vector<std::uint8_t> bytes(2048);
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            ssize_t count = ::recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (count < 0) {
                continue;
            }
            // Counted before the answer goes out, so a test that has the answer also sees it in
            // Received().
            ++m_received;
            bytes.resize(static_cast<std::size_t>(count));
            if (m_answer == Answer::None) {
                continue;
            }
            if (m_answer == Answer::Altered && !bytes.empty()) {
                // Flips every bit of the last byte, for instance 0x0f to 0xf0, so the answer
                // differs while its length stays the same.
                bytes.back() ^= 0xff;
            }
            ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    }

    Answer m_answer;
    int m_fd = -1;
    int m_stop = ::eventfd(0, EFD_CLOEXEC);
    std::uint16_t m_port = 0;
    std::atomic<int> m_received{0};
    std::thread m_thread;
};

} // namespace KestrelTest

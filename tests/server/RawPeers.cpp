#include "tests/server/RawPeers.h"

#include "net/EnetMemory.h"
#include "net/ID.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace KestrelTest {

namespace {

sockaddr_in Loopback(const std::string& address, std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &endpoint.sin_addr);
    return endpoint;
}

constexpr int SMALL_RECEIVE_BUFFER = 4096;

} // namespace

RawTcp::RawTcp(std::uint16_t port, const std::string& from) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // Set before connecting, because the window that TCP offers in its handshake depends on the
    // buffer's size.
    int size = SMALL_RECEIVE_BUFFER;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // Port 0 leaves the choice of source port to the system; only the address is fixed.
    sockaddr_in source = Loopback(from, 0);
    sockaddr_in server = Loopback("127.0.0.1", port);
    // A failed bind or connect does not throw: it shows only as IsConnected() being false.
    m_connected = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0
        && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
}

RawTcp::~RawTcp()
{
    ::close(m_fd);
}

bool RawTcp::Write(const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        // send may take just part of the bytes, so the loop goes on from there. MSG_NOSIGNAL makes
        // a broken connection an error result instead of a SIGPIPE, which would end the test
        // program.
        ssize_t count = ::send(m_fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (count <= 0) {
            return false;
        }
        written += std::size_t(count);
    }
    return true;
}

bool RawTcp::WaitClosed(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint8_t> sink(65536);
    for (;;) {
        // Worked out anew on each pass, so data that keeps arriving cannot stretch the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0) {
            return false;
        }
        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (::recv(m_fd, sink.data(), sink.size(), 0) <= 0) {
            return true;
        }
    }
}

bool RawTcp::HandshakeWebSocket()
{
    std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    Write(std::vector<std::uint8_t>(request.begin(), request.end()));
    // The response's header, byte by byte so that nothing after it is taken.
    std::string response;
    char c = 0;
    while (response.find("\r\n\r\n") == std::string::npos && ::recv(m_fd, &c, 1, 0) == 1) {
        response += c;
    }
    return response.starts_with("HTTP/1.1 101");
}

bool RawTcp::SendBinary(const std::vector<std::uint8_t>& message)
{
    // 0x82 is a final frame of binary data. The length follows with the mask bit 0x80: 5 bytes
    // give 0x85, and 300 give 0xFE 0x01 0x2C.
    std::vector<std::uint8_t> frame = {0x82};
    if (message.size() < 126) {
        frame.push_back(std::uint8_t(0x80 | message.size()));
    } else if (message.size() <= 0xFFFF) {
        frame.insert(frame.end(), {0x80 | 126, std::uint8_t(message.size() >> 8), std::uint8_t(message.size())});
    } else {
        frame.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(std::uint8_t(std::uint64_t(message.size()) >> shift));
        }
    }
    // A zero mask leaves the payload as it is.
    frame.insert(frame.end(), {0, 0, 0, 0});
    frame.insert(frame.end(), message.begin(), message.end());
    return Write(frame);
}

DeafEnetPeer::DeafEnetPeer(std::uint16_t port)
{
    Kestrel::EnetMemory::Initialize();
    m_host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    m_peer = enet_host_connect(m_host, &address, 2, enet_uint32(Kestrel::ID::APIKey));
    ENetEvent event;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (enet_host_service(m_host, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
            return;
        }
    }
    // The destructor does not run when a constructor throws, so the host is freed here.
    enet_host_destroy(m_host);
    throw std::runtime_error("could not connect over ENet");
}

DeafEnetPeer::~DeafEnetPeer()
{
    enet_host_destroy(m_host);
}

void DeafEnetPeer::Send(const std::vector<std::uint8_t>& message)
{
    // Flushing sends what is queued without reading the socket, which keeps the peer deaf.
    enet_peer_send(m_peer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(m_host);
}

} // namespace KestrelTest

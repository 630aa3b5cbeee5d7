#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace KestrelLoad {

// One hostile client of the robustness run, on a thread of its own from a loopback
// address of its own, doing one kind of harm in a loop until it is stopped.
class HostilePeer {
public:
    enum class Kind {
        // Introduced over WebSocket, then frames of random bytes until it is dropped.
        Garbage,
        // Random datagrams at the reliable-UDP port.
        UdpGarbage,
        // Connections opened over both transports and dropped at once.
        Churn,
        // Introduced over WebSocket, asks for the room list within the message rate and
        // never reads the answers.
        SlowReader,
        // A WebSocket frame that claims 16 MiB, with its first 64 KiB.
        Oversized,
    };

    HostilePeer(Kind kind, std::string from, std::uint16_t udpPort, std::uint16_t webSocketPort);
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;
    ~HostilePeer();

    static const char* Name(Kind kind);
    // The start of a masked binary WebSocket frame that claims 16 MiB: its header and the
    // first `payload` bytes.
    static std::vector<std::uint8_t> OversizedFrameStart(std::size_t payload);
    Kind GetKind() const { return m_kind; }
    // Messages, datagrams or connections so far.
    std::uint64_t Actions() const { return m_actions; }

private:
    void Run();
    void Garbage();
    void UdpGarbage();
    void Churn();
    void SlowReader();
    void Oversized();

    Kind m_kind;
    std::string m_from;
    std::uint16_t m_udpPort;
    std::uint16_t m_webSocketPort;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_actions{0};
    std::thread m_thread;
};

} // namespace KestrelLoad

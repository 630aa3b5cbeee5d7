#pragma once

#include "engine/ThreadSafeQueue.h"
#include "tests/net/PeerLog.h"

#include <atomic>
#include <cstdint>
#include <enet/enet.h>
#include <functional>
#include <thread>
#include <vector>

namespace KestrelTest {

// A small reliable-UDP server in the test's process, on a free loopback port: it accepts
// clients, keeps what they send, answers through a responder, and sends or disconnects
// when the test says so. Everything ENet does happens on its own thread.
class EnetTestPeer {
public:
    // Runs on the peer's thread for each message of the reliable channel; what it returns
    // goes back reliably.
    using Responder = std::function<std::vector<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>& message)>;

    explicit EnetTestPeer(Responder responder = {});
    EnetTestPeer(const EnetTestPeer&) = delete;
    EnetTestPeer& operator=(const EnetTestPeer&) = delete;
    ~EnetTestPeer();

    std::uint16_t Port() const { return m_port; }

    // To every connected client, on the reliable channel (or the given one, unreliable).
    void Send(std::vector<std::uint8_t> message, std::uint8_t channel = 0);
    void DisconnectClients();

    PeerLog received;
    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
    std::atomic<std::uint32_t> connectData{0};
    // Channels that messages arrived on, in order.
    std::vector<std::uint8_t> Channels() const;

private:
    void Serve();
    void Broadcast(const std::vector<std::uint8_t>& message, std::uint8_t channel);

    Responder m_responder;
    ENetHost* m_host = nullptr;
    std::uint16_t m_port = 0;
    Oak::ThreadSafeQueue<std::function<void()>> m_commands;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_channelsMutex;
    std::vector<std::uint8_t> m_channels;
    std::thread m_thread;
};

} // namespace KestrelTest

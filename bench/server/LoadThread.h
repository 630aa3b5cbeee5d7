#pragma once

#include "net/AnyMessage.h"

#include <enet/enet.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KestrelLoad {

// One thread's share of the load: the two players of each of its rooms, each on an ENet
// host and socket of its own, which it connects, seats and then drives at 60 InputSync a
// second per player, timing each input from its sending to its relay to the other player.
class LoadThread {
public:
    using Steady = std::chrono::steady_clock;

    struct Results {
        std::uint64_t sent = 0;
        std::uint64_t relayed = 0;
        // Sends left out because this side fell behind its schedule.
        std::uint64_t skipped = 0;
        // Players whose connection the server closed while they were sending.
        std::uint64_t disconnected = 0;
        // Relay latencies in microseconds.
        std::vector<std::uint32_t> latencies;
    };

    // `address`: the server's numeric IPv4 address.
    LoadThread(const std::string& address, std::uint16_t port, int rooms);
    LoadThread(const LoadThread&) = delete;
    LoadThread& operator=(const LoadThread&) = delete;
    ~LoadThread();

    // Connects every player, introduces it, makes the rooms and seats both players of
    // each; throws std::runtime_error when that does not finish in time.
    void SetUp();
    // Sends from `start` for `duration`, then waits up to `drain` for the last relays.
    Results Run(Steady::time_point start, Steady::duration duration, Steady::duration drain);

private:
    struct Player {
        ENetPeer* peer = nullptr;
        Player* partner = nullptr;
        bool host = false;
        bool connected = false;
        bool introduced = false;
        bool inRoom = false;
        bool seated = false;
        bool disconnected = false;
        std::int32_t roomId = 0;
        std::int64_t roomStart = 0;
        std::int32_t lastStep = -1;
        std::size_t hostIndex = 0;
        Steady::time_point nextSend;
        // When each step (by its low bits) was sent.
        std::array<Steady::time_point, 4096> sentAt{};
        std::uint64_t sent = 0;
        std::uint64_t relayed = 0;
    };

    // Services the host until `done` holds for every player; throws when `what` times out.
    void ServiceUntil(const std::function<bool(const Player&)>& done, const char* what);
    // A host for one player; its index in m_hosts.
    std::size_t AddHost();
    // Waits up to the time given for any of the hosts, then services those with
    // datagrams waiting and those whose timers are due.
    void Service(int timeoutMs);
    void Handle(const ENetEvent& event);
    void Handle(Player& player, const Kestrel::AnyMessage& message);
    void Send(Player& player, const std::vector<std::uint8_t>& bytes);
    void SendInput(Player& player, Steady::time_point now);

    struct Host {
        ENetHost* host = nullptr;
        // Its player queued a message since the host last sent.
        bool sending = false;
    };

    void ServiceHost(Host& host);

    // Watches every host's socket.
    int m_epoll = -1;
    std::vector<Host> m_hosts;
    Steady::time_point m_timersServiced{};
    std::vector<std::unique_ptr<Player>> m_players;
    std::vector<std::uint32_t> m_latencies;
    std::uint64_t m_skipped = 0;
};

} // namespace KestrelLoad

#pragma once

#include "net/EnetMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <enet/enet.h>
#include <functional>
#include <thread>
#include <utility>

namespace KestrelTest {

// A test's own ENet host on a free loopback port, serviced on a thread of its own: each
// event goes to `handle` on that thread (a received packet is destroyed after it), and
// `idle` runs after each round. Port() is 0 when no host could be made. Nothing it does
// allocates beyond ENet's pool once running.
class LoopbackEnetHost {
public:
    using Handler = std::function<void(const ENetEvent&)>;

    LoopbackEnetHost(std::size_t channels, Handler handle, std::function<void()> idle = {})
        : m_handle(std::move(handle)), m_idle(std::move(idle))
    {
        Kestrel::EnetMemory::Initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        m_host = enet_host_create(&address, 1, channels, 0, 0);
        ENetAddress bound{};
        if (m_host && enet_socket_get_address(m_host->socket, &bound) == 0) {
            m_port = bound.port;
            m_thread = std::thread([this] { Serve(); });
        }
    }

    LoopbackEnetHost(const LoopbackEnetHost&) = delete;
    LoopbackEnetHost& operator=(const LoopbackEnetHost&) = delete;

    ~LoopbackEnetHost()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_host) {
            enet_host_destroy(m_host);
        }
    }

    std::uint16_t Port() const { return m_port; }
    // For the handlers, on the host's thread.
    ENetHost* Host() const { return m_host; }

private:
    void Serve()
    {
        while (!m_stop) {
            ENetEvent event;
            int result = enet_host_service(m_host, &event, 1);
            while (result > 0) {
                m_handle(event);
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(event.packet);
                }
                result = enet_host_check_events(m_host, &event);
            }
            if (m_idle) {
                m_idle();
            }
        }
    }

    Handler m_handle;
    std::function<void()> m_idle;
    ENetHost* m_host = nullptr;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace KestrelTest

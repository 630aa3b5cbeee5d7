#pragma once

#include "tests/e2e/UdpRelay.h"

#include <cstdint>
#include <thread>

namespace KestrelTest {

// A UdpRelay running on a thread of its own, stopped and joined when it goes.
class UdpRelayThread {
public:
    explicit UdpRelayThread(UdpRelay::Options options);
    UdpRelayThread(const UdpRelayThread&) = delete;
    UdpRelayThread& operator=(const UdpRelayThread&) = delete;
    ~UdpRelayThread();

    // The relay's options aimed at a server on this computer.
    static UdpRelay::Options ToLoopback(std::uint16_t serverPort, UdpRelay::Options options = {});

    std::uint16_t Port() const { return m_relay.Port(); }
    std::uint64_t Dropped() const { return m_relay.Dropped(); }

private:
    UdpRelay m_relay;
    std::thread m_thread;
};

} // namespace KestrelTest

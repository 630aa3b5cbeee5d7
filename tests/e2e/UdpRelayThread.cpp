/*
 * Runs a relay's loop on a background thread for as long as the object lives, and aims relay
 * options at the loopback address.
 */
#include "tests/e2e/UdpRelayThread.h"

#include <arpa/inet.h>

namespace KestrelTest {

UdpRelayThread::UdpRelayThread(UdpRelay::Options options) : m_relay(options), m_thread([this] { m_relay.Run(); }) {}

UdpRelayThread::~UdpRelayThread()
{
    // Stopping comes first, because Run relays until Stop and the join would otherwise wait
    // forever.
    m_relay.Stop();
    m_thread.join();
}

UdpRelay::Options UdpRelayThread::ToLoopback(std::uint16_t serverPort, UdpRelay::Options options)
{
    options.target = {};
    options.target.sin_family = AF_INET;
    options.target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    options.target.sin_port = htons(serverPort);
    return options;
}

} // namespace KestrelTest

/*
 * Checks LocalServer from two sides: how it reads a server list, and how it starts and stops a
 * server program. The first two tests only compare results for given addresses. The other two run
 * a program whose readiness or end may show some time after Start returns, so they poll through
 * WaitFor where a single check could come too early.
 */
#include "net/LocalServer.h"

#include "engine/headless/TestHost.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using Kestrel::LocalServer;
using Kestrel::ServerConfig;
using Kestrel::ServerType;

namespace {

ServerConfig Entry(std::string address, ServerType type)
{
    ServerConfig server;
    server.connectAddress = std::move(address);
    server.serverType = type;
    return server;
}

// The condition is tried before the deadline is looked at, so one that already holds returns at
// once; otherwise it is tried about every 20 ms for ten seconds.
bool WaitFor(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

TEST(LocalServer, OnlyAServerOnThisComputerCanBeStartedHere)
{
    struct Case {
        ServerConfig server;
        bool loopback;
    } cases[] = {
        {Entry("127.0.0.1:7000", ServerType::ReliableUdp), true},
        {Entry("127.8.9.10:7000", ServerType::ReliableUdp), true},
        {Entry("localhost:7000", ServerType::ReliableUdp), true},
        {Entry("ws://[::1]:7001/", ServerType::Websockets), true},
        {Entry("ws://127.0.0.1:7001/", ServerType::Websockets), true},
        {Entry("192.168.1.20:7000", ServerType::ReliableUdp), false},
        {Entry("128.0.0.1:7000", ServerType::ReliableUdp), false},
        {Entry("ws://example.org/", ServerType::Websockets), false},
        {Entry("127.0.0.1", ServerType::ReliableUdp), false},
        {Entry("not a url", ServerType::Websockets), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalServer::IsLoopback(c.server), c.loopback) << c.server.connectAddress;
    }
}

TEST(LocalServer, ListensOnThePortsTheListNamesForThisComputer)
{
    using Ports = LocalServer::Ports;
    EXPECT_EQ(LocalServer::ListedPorts({}), (Ports{7000, 7001}));
    // The first loopback entry of a type wins: 9000 belongs to another computer, 7100 comes before
    // 7200, and 7101 is the WebSocket port.
    EXPECT_EQ(LocalServer::ListedPorts({Entry("192.168.1.2:9000", ServerType::ReliableUdp), Entry("127.0.0.1:7100", ServerType::ReliableUdp),
                                        Entry("127.0.0.1:7200", ServerType::ReliableUdp), Entry("ws://127.0.0.1:7101/", ServerType::Websockets)}),
              (Ports{7100, 7101}));
    EXPECT_EQ(LocalServer::ListedPorts({Entry("wss://127.0.0.1:7443/", ServerType::Websockets)}), (Ports{7000, 7001}))
        << "a server we start speaks no TLS";
}

TEST(LocalServer, StartsTheServerWaitsUntilItListensAndStopsIt)
{
    Oak::TestHost host;
    std::filesystem::path log = host.DataDir() / LocalServer::LOG_FILE;
    LocalServer server;
    // Ports of 0 avoid fixed numbers that another test running beside this one might hold.
    ASSERT_TRUE(server.Start(KESTREL_SERVER_PROGRAM, {0, 0}, log));
    EXPECT_FALSE(server.Start(KESTREL_SERVER_PROGRAM, {0, 0}, log)) << "one at a time";
    ASSERT_TRUE(WaitFor([&] { return server.IsListening(); })) << "the log says it listens";
    EXPECT_TRUE(server.IsRunning());
    server.Stop();
    // Checked without waiting: the server has to be gone by the time Stop returns.
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(server.IsListening());
}

TEST(LocalServer, AServerThatEndsByItselfIsSeenToHaveStopped)
{
    Oak::TestHost host;
    LocalServer server;
    // Start succeeds even though the program does not exist; the failure shows only when IsRunning
    // turns false.
    ASSERT_TRUE(server.Start(host.DataDir() / "no-such-server", {0, 0}, host.DataDir() / LocalServer::LOG_FILE));
    EXPECT_TRUE(WaitFor([&] { return !server.IsRunning(); }));
    EXPECT_FALSE(server.IsListening());
    // No Stop comes before this, so a server that ended by itself must not count against the limit
    // of one at a time.
    EXPECT_TRUE(server.Start(KESTREL_SERVER_PROGRAM, {0, 0}, host.DataDir() / LocalServer::LOG_FILE)) << "and can be started again";
}

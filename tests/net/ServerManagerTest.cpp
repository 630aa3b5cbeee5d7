/*
 * Drives a server manager through the frames of a test host and checks what it does with
 * connections, heartbeats, queued messages and the choice of a server. Peers on the loopback
 * address play the server and record what reaches them, while the fixture's log records the events
 * the manager raises. RunUntil runs frames until a condition holds, whereas Await waits without
 * running one, for what the peer alone still has to do. Round trips come from a frozen UTC clock
 * and shifted timestamps in the replies, so they are exact however slow the machine is. The last
 * tests build their own scene with scripted pings instead.
 */
#include "engine/Ping.h"
#include "engine/Time.h"
#include "net/ClockTicks.h"
#include "net/CommsReliableUdp.h"
#include "net/ID.h"
#include "net/messages/ConfirmedConnection.h"
#include "net/messages/HeartBeat.h"
#include "net/messages/HeartBeatReply.h"
#include "tests/net/Await.h"
#include "tests/net/EnetTestPeer.h"
#include "tests/net/HeartbeatScript.h"
#include "tests/net/ManagerFixture.h"
#include "tests/net/WebsocketTestPeer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <optional>

using Kestrel::ClockTicks;
using Kestrel::ID;
using Kestrel::ServerState;
using Kestrel::ServerType;
using KestrelTest::EnetTestPeer;
using KestrelTest::HeartbeatScript;
using KestrelTest::ManagerFixture;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string UdpAddress(const EnetTestPeer& peer, const std::string& host = "127.0.0.1")
{
    return host + ":" + std::to_string(peer.Port());
}

// Takes messages from both channels, so a heartbeat and its copy both appear in the result. Use it
// for what a heartbeat holds; HeartbeatsBeforeMarker tells the channels apart and is the one to
// count with.
std::vector<Kestrel::HeartBeat> HeartbeatsReceived(const EnetTestPeer& peer)
{
    std::vector<Kestrel::HeartBeat> heartbeats;
    for (const Bytes& message : peer.received.Messages()) {
        if (message[0] == ID::HeartBeat) {
            heartbeats.push_back(*Kestrel::HeartBeat::FromBytes(message));
        }
    }
    return heartbeats;
}

Bytes Confirmed(std::int32_t clientID, std::int32_t key)
{
    Kestrel::ConfirmedConnection message;
    message.clientID = clientID;
    message.key = key;
    return message.Encode();
}

// A UTC clock that stands still, so that round trips are exactly what a peer makes them.
constexpr std::int64_t FROZEN_NOW = 638'000'000'000'000'000;

class ServerManagerTest : public ManagerFixture {
protected:
    void ConnectTo(const EnetTestPeer& peer)
    {
        // Read before connecting, because a test may connect to the same peer twice. On the second
        // call the count is already 1, and a wait for "at least one" would end before the new
        // connection is up.
        int peerConnects = peer.connects;
        Manager().Connect(UdpAddress(peer), ServerType::ReliableUdp);
        // The client sees the connection open before the peer does, and the peer sends
        // to and disconnects only the connections it has seen open.
        ASSERT_TRUE(RunUntil([&] { return Manager().IsConnected() && peer.connects == peerConnects + 1; }));
    }

    // Call it before connecting, so that the first heartbeat already carries FROZEN_NOW. Only the
    // UTC clock stands still: the frames' clock goes on, and with it the heartbeat interval.
    void FreezeClock() { Manager().SetUtcClock([] { return FROZEN_NOW; }); }

    // The heartbeats the peer received reliably before the marker it received next.
    std::size_t HeartbeatsBeforeMarker(const EnetTestPeer& peer, std::size_t marker)
    {
        // The marker travels behind the heartbeats already sent, so its arrival shows that the
        // reliable ones are there too. The caller passes 1 on the first call for a peer, 2 on the
        // second and so on, since the wait compares with all markers received so far.
        Manager().SendMessage(ID::QueryRoomList);
        // No frame runs during this wait, so the manager's heartbeat timer cannot move on and add
        // a heartbeat to the count.
        EXPECT_TRUE(KestrelTest::Await([&] {
            auto messages = peer.received.Messages();
            return std::count(messages.begin(), messages.end(), Bytes{ID::QueryRoomList}) == static_cast<long>(marker);
        }));
        std::size_t heartbeats = 0;
        std::size_t copies = 0;
        std::size_t markers = 0;
        // The messages and their channels are read by two calls while the peer may still be
        // receiving, so one list can be longer. The loop below stops at the end of the shorter.
        std::vector<Bytes> messages = peer.received.Messages();
        std::vector<std::uint8_t> channels = peer.Channels();
        for (std::size_t i = 0; i < messages.size() && i < channels.size(); ++i) {
            // Counted before the heartbeat test, so that nothing after the wanted marker is
            // included. Earlier markers do not reset the count: with marker 2 and heartbeat,
            // marker, heartbeat, marker, the result is 2, the total since the connection opened.
            markers += messages[i] == Bytes{ID::QueryRoomList};
            bool heartbeat = markers < marker && messages[i][0] == ID::HeartBeat;
            heartbeats += heartbeat && channels[i] == Kestrel::CommsReliableUdp::RELIABLE_CHANNEL;
            copies += heartbeat && channels[i] == Kestrel::CommsReliableUdp::SEQUENCED_CHANNEL;
        }
        // Each goes with a copy that does not wait behind lost messages.
        EXPECT_EQ(copies, heartbeats);
        return heartbeats;
    }
};

} // namespace

TEST_F(ServerManagerTest, OpensOnTheMainThreadAndSendsTheFirstHeartbeatAtOnceThenEvery1Point5Seconds)
{
    EnetTestPeer peer;
    FreezeClock();
    Log().AttachAll(Manager());
    // A host name instead of a number, so this connection also covers looking the name up.
    Manager().Connect(UdpAddress(peer, "localhost"), ServerType::ReliableUdp);
    EXPECT_EQ(Manager().GetServerState(), ServerState::Connecting);
    ASSERT_TRUE(RunUntil([&] { return Manager().IsConnected(); }));
    EXPECT_EQ(Log().events, std::vector<std::string>{"opened"});
    EXPECT_EQ(Log().threads.front(), std::this_thread::get_id());
    // The open sets the average to 80 but leaves the last ping at 0, which other tests rely on as
    // the sign that no reply has been timed yet.
    EXPECT_EQ(Manager().LastPing(), 0);
    EXPECT_EQ(Manager().AveragePing(), 80);

    constexpr auto QUARTER_SECOND = std::chrono::milliseconds(250);
    // Five frames of 250 ms make 1.25 s, just short of the interval; the single frame further down
    // brings the total to 1.5 s, when the second heartbeat is due.
    host.RunFrames(5, QUARTER_SECOND);
    EXPECT_EQ(HeartbeatsBeforeMarker(peer, 1), 1u) << "one in the frame of the open, none in the 1.25 s after";
    host.RunFrames(1, QUARTER_SECOND);
    EXPECT_EQ(HeartbeatsBeforeMarker(peer, 2), 2u) << "the next at 1.5 s";
    Kestrel::HeartBeat first = HeartbeatsReceived(peer).front();
    EXPECT_EQ(first.clientTimestamp, FROZEN_NOW);
    // This peer answers no heartbeats, so the latency sent is still the 80 that the open set.
    EXPECT_EQ(first.clientLatency, 80);
}

TEST_F(ServerManagerTest, AReplyWithA40MillisecondRoundTripAfterTheOpeningAverageOf80MakesIt60)
{
    HeartbeatScript script;
    // Nothing waits 40 ms here. The delay is in clock ticks and shows up only in the timestamps of
    // the reply, which the manager compares with its frozen clock.
    script.delay = [](int) { return 40 * ClockTicks::PER_MILLISECOND; };
    EnetTestPeer peer([&](const Bytes& message) { return script.Answer(message); });
    FreezeClock();
    ConnectTo(peer);
    ASSERT_TRUE(RunUntil([&] { return Manager().LastPing() > 0; }));
    EXPECT_EQ(Manager().LastPing(), 40);
    // The new average is the mean of the old one and the new round trip: (80 + 40) / 2 = 60.
    EXPECT_EQ(Manager().AveragePing(), 60) << "averaged with the 80 that the open set";
    EXPECT_EQ(Manager().GetLastServerUpdate(), FROZEN_NOW);
}

TEST_F(ServerManagerTest, TheClockOffsetComesFromTheReplyWithTheBestRoundTrip)
{
    // Three replies; the second has the shortest round trip, 10 ms, and a server clock 5 s
    // ahead of the client's.
    const std::int64_t delays[] = {30, 10, 50};
    // In seconds, one for each delay above. The values lie far apart, so an offset taken from the
    // first or the last reply would miss the expected time by many seconds.
    const std::int64_t skews[] = {20, 5, -30};
    HeartbeatScript script;
    // Heartbeats after the third get the last entry again, which keeps the index inside the arrays
    // if a further one goes out before the test ends.
    script.delay = [&](int n) { return delays[std::min(n, 2)] * ClockTicks::PER_MILLISECOND; };
    // Server time counts from the Unix epoch while FROZEN_NOW counts from an earlier origin, hence
    // the subtraction before the skew is added.
    script.serverTime = [&](int n) { return FROZEN_NOW - ClockTicks::UNIX_EPOCH + skews[std::min(n, 2)] * ClockTicks::PER_SECOND; };
    EnetTestPeer peer([&](const Bytes& message) { return script.Answer(message); });
    FreezeClock();
    ConnectTo(peer);
    // Attached only after connecting, yet no reply is missed: those that came earlier wait in the
    // manager's queue until a handler is there.
    Log().AttachAll(Manager());
    // Three heartbeats need about 3 s of the frames' clock, so the frames are 100 ms long to get
    // there in few of them.
    ASSERT_TRUE(RunUntil(
        [&] {
            return std::count_if(Log().messages.begin(), Log().messages.end(), [](const Bytes& m) { return m[0] == ID::HeartBeatReply; }) ==
                   3;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(100)));
    EXPECT_EQ(Manager().LastPing(), 50) << "the last reply's";
    // The server read T + 5 s when the client's clock read T - 5 ms (half the best round trip).
    std::int64_t serverTimestamp = FROZEN_NOW - ClockTicks::UNIX_EPOCH + 5 * ClockTicks::PER_SECOND;
    EXPECT_EQ(Manager().ServerToLocalTime(serverTimestamp), FROZEN_NOW - 5 * ClockTicks::PER_MILLISECOND);
}

TEST_F(ServerManagerTest, AReplyThatArrivesTwiceIsTimedAndHandedOnOnce)
{
    HeartbeatScript script;
    script.delay = [](int) { return 40 * ClockTicks::PER_MILLISECOND; };
    EnetTestPeer peer([&](const Bytes& message) {
        auto answers = script.Answer(message);
        // The script answers heartbeats only, and front() needs an answer to copy.
        if (!answers.empty()) {
            answers.push_back(answers.front());
        }
        return answers;
    });
    FreezeClock();
    Log().AttachAll(Manager());
    ConnectTo(peer);
    // Once this message is handed on, both copies of the first reply have had their turn, so a
    // count of one means the second was dropped and is not merely late.
    peer.Send({ID::NoRoomsFound}); // a marker after the replies
    ASSERT_TRUE(RunUntil([&] { return std::count(Log().messages.begin(), Log().messages.end(), Bytes{ID::NoRoomsFound}) == 1; }));
    EXPECT_EQ(std::count_if(Log().messages.begin(), Log().messages.end(), [](const Bytes& m) { return m[0] == ID::HeartBeatReply; }), 1);
    // Timing the reply twice would have given 80, then 60, then 50.
    EXPECT_EQ(Manager().AveragePing(), 60) << "averaged once with the 80 that the open set";
}

TEST_F(ServerManagerTest, MessagesWaitWhileNoHandlerIsAttachedAndArriveOldestFirstOnceOneIs)
{
    EnetTestPeer peer;
    ConnectTo(peer);
    peer.Send(Confirmed(17, 99));
    peer.Send({ID::NoRoomsFound});
    peer.Send({ID::InputSync, 1, 2, 3, 4, 5, 6});
    // The peer answers no heartbeats, so these three messages are all that can be in the queue.
    ASSERT_TRUE(RunUntil([&] { return Manager().QueuedMessageCount() == 3; }));
    host.RunFrames(30);
    EXPECT_EQ(Manager().QueuedMessageCount(), 3u);
    EXPECT_EQ(Manager().ClientID(), -1) << "taken from ConfirmedConnection only when it is handed out";

    Log().AttachAll(Manager());
    // One frame is enough to hand out the whole queue.
    host.RunFrames(1);
    EXPECT_EQ(Log().events, (std::vector<std::string>{"message 1", "message 9", "message 31"}));
    for (std::thread::id thread : Log().threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    // Handlers get the ID byte as well as what follows it.
    EXPECT_EQ(Log().messages[2], (Bytes{ID::InputSync, 1, 2, 3, 4, 5, 6})) << "the whole message";
    EXPECT_EQ(Manager().ClientID(), 17);
}

TEST_F(ServerManagerTest, AHandlerThatThrowsEndsOnlyThatMessage)
{
    struct Thrower {
        int calls = 0;
        void Handle(std::uint8_t, std::span<const std::uint8_t>)
        {
            if (++calls == 1) {
                throw std::runtime_error("cannot decode");
            }
        }
    } thrower;
    EnetTestPeer peer;
    ConnectTo(peer);
    // Attached before the log, because handlers run in the order they were attached. The throw on
    // the first message then keeps that message from the log, while the second passes through
    // both.
    Manager().OnConnMessage().Attach(&thrower, &Thrower::Handle);
    Log().AttachAll(Manager());
    KestrelTest::LogCapture log;
    peer.Send({ID::NoRoomsFound});
    peer.Send({ID::RequestRestoreFrame});
    ASSERT_TRUE(RunUntil([&] { return thrower.calls == 2; }));
    EXPECT_EQ(Log().events, std::vector<std::string>{"message 19"}) << "the first message's later handlers were skipped";
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "Handling message 9 failed: cannot decode"), 1);
    // The manager belongs to the fixture and outlives this function's local handler object, so the
    // handler must be gone before the function returns.
    Manager().OnConnMessage().Detach(&thrower, &Thrower::Handle);
}

TEST_F(ServerManagerTest, AServerCloseRaisesConnectionLostAndRunsTheCloseHandlersOnTheMainThread)
{
    EnetTestPeer peer;
    ConnectTo(peer);
    Log().AttachAll(Manager());
    peer.DisconnectClients();
    ASSERT_TRUE(RunUntil([&] { return Log().Has("CONNECTION_LOST"); }));
    EXPECT_EQ(Manager().GetServerState(), ServerState::Disconnected);
    // The close handlers run before CONNECTION_LOST is raised. Waiting for the later of the two
    // means both are in the log by now.
    EXPECT_EQ(Log().events, (std::vector<std::string>{"closed", "CONNECTION_LOST"}));
    EXPECT_EQ(Log().threads.front(), std::this_thread::get_id());
}

TEST_F(ServerManagerTest, AWebsocketErrorRaisesConnectionErrorWithoutChangingTheStateAndTheCloseFollows)
{
    struct ErrorWatch {
        ServerManager* manager;
        std::vector<ServerState> states;
        std::string text;
        void Error(const std::string& message)
        {
            // The state is noted inside the handler because it is Disconnected by the time the
            // wait below ends; only here can Connecting be seen.
            states.push_back(manager->GetServerState());
            text = message;
        }
    } watch;
    watch.manager = &Manager();
    Manager().OnConnError().Attach(&watch, &ErrorWatch::Error);
    Log().AttachAll(Manager());
    // No server is expected on port 1, so the attempt fails without a peer.
    Manager().Connect("ws://127.0.0.1:1/", ServerType::Websockets);
    ASSERT_TRUE(RunUntil([&] { return Log().Has("CONNECTION_LOST"); }));
    EXPECT_EQ(watch.states, std::vector<ServerState>{ServerState::Connecting});
    EXPECT_FALSE(watch.text.empty());
    // Gives the event's position in the log, or the log's size if it is absent. The size check of
    // 4 together with the two comparisons therefore fixes which events came and that each error
    // precedes its close, but not how the two errors are ordered between themselves.
    auto at = [&](const char* event) { return std::find(Log().events.begin(), Log().events.end(), event) - Log().events.begin(); };
    EXPECT_EQ(Log().events.size(), 4u);
    EXPECT_LT(at("error"), at("closed"));
    EXPECT_LT(at("CONNECTION_ERROR"), at("CONNECTION_LOST"));
    EXPECT_EQ(Manager().GetServerState(), ServerState::Disconnected);
    Manager().OnConnError().Detach(&watch, &ErrorWatch::Error);
}

TEST_F(ServerManagerTest, DisconnectAndOfflineModeFromEachState)
{
    Log().AttachAll(Manager());
    Manager().Disconnect();
    EXPECT_EQ(Manager().GetServerState(), ServerState::Disconnected) << "nothing to disconnect";
    Manager().SetOfflineMode();
    EXPECT_TRUE(Manager().OfflineMode());
    Manager().Disconnect();
    EXPECT_TRUE(Manager().OfflineMode()) << "nothing to disconnect offline either";
    // Events are raised during frames, so an unwanted one would show up only after some have run.
    host.RunFrames(3);
    EXPECT_TRUE(Log().events.empty()) << "only the state changed";

    EnetTestPeer peer;
    ConnectTo(peer);
    Manager().Disconnect();
    // Disconnect only starts the closing. The state becomes Disconnected when the transport's
    // close is handled in a later frame.
    EXPECT_EQ(Manager().GetServerState(), ServerState::Disconnecting);
    ASSERT_TRUE(RunUntil([&] { return Log().Has("closed"); }));
    EXPECT_EQ(Manager().GetServerState(), ServerState::Disconnected);
    ASSERT_TRUE(KestrelTest::Await([&] { return peer.disconnects == 1; })) << "the server heard of it";

    ConnectTo(peer);
    Manager().SetOfflineMode();
    // The log still holds the close from the first disconnect, so the second one is recognised by
    // a count of two.
    ASSERT_TRUE(RunUntil([&] { return std::count(Log().events.begin(), Log().events.end(), "closed") == 2; }));
    EXPECT_TRUE(Manager().OfflineMode()) << "the transport's close does not undo going offline";
}

TEST_F(ServerManagerTest, GoingOfflineWhileConnectingStaysOfflineWhateverTheTransportReportsAfter)
{
    EnetTestPeer peer;
    Log().AttachAll(Manager());
    Manager().Connect(UdpAddress(peer), ServerType::ReliableUdp);
    // Awaited without running frames, so that the manager cannot handle the open yet and is still
    // Connecting when it is sent offline.
    ASSERT_TRUE(KestrelTest::Await([&] { return peer.connects == 1; }));
    // Not a wait for something the test checks: it gives the transport's open time to
    // reach the manager's queue first, the case this test is about.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Manager().SetOfflineMode();
    ASSERT_TRUE(RunUntil([&] { return Log().Has("closed"); }));
    // Further frames after the close give an open that was still queued the chance to show itself.
    host.RunFrames(5);
    EXPECT_TRUE(Manager().OfflineMode());
    EXPECT_FALSE(Log().Has("opened")) << "an open that arrives after going offline opens nothing";
}

TEST_F(ServerManagerTest, AnAddressThatCannotBeUsedFailsLikeAnAttemptThatFoundNoServer)
{
    Log().AttachAll(Manager());
    struct Case {
        std::string url;
        ServerType type;
        std::string logged;
    };
    // The first address has no port, the second has one above 65535, the largest there is, and the
    // third is well formed but comes with a server type outside the enumeration.
    for (const Case& c : {Case{"localhost", ServerType::ReliableUdp, "Not a reliable-UDP address (host:port): localhost"},
                          Case{"localhost:70000", ServerType::ReliableUdp, "Not a reliable-UDP address (host:port): localhost:70000"},
                          Case{"127.0.0.1:7000", static_cast<ServerType>(7), "Unknown server type?!"}}) {
        KestrelTest::LogCapture log;
        Log().events.clear();
        Manager().Connect(c.url, c.type);
        // The error is logged at once, but the failure itself takes the usual path: Connecting
        // now, then the close and CONNECTION_LOST from a later frame. Callers need no separate
        // handling for a bad address.
        EXPECT_EQ(Manager().GetServerState(), ServerState::Connecting);
        EXPECT_EQ(log.Count(Oak::LogLevel::Error, c.logged), 1) << c.url;
        ASSERT_TRUE(RunUntil([&] { return Log().Has("CONNECTION_LOST"); })) << c.url;
        EXPECT_EQ(Manager().GetServerState(), ServerState::Disconnected);
        EXPECT_EQ(Log().events, (std::vector<std::string>{"closed", "CONNECTION_LOST"}));
    }
}

TEST_F(ServerManagerTest, ConnectingAgainReplacesTheTransportAndTheOldOnesCloseIsNotReported)
{
    EnetTestPeer first;
    EnetTestPeer second;
    ConnectTo(first);
    // Attached after the first connection has opened, so the one "opened" expected below belongs
    // to the second.
    Log().AttachAll(Manager());
    Manager().Connect(UdpAddress(second), ServerType::ReliableUdp);
    ASSERT_TRUE(RunUntil([&] { return Manager().IsConnected(); }));
    host.RunFrames(5);
    EXPECT_EQ(Log().events, std::vector<std::string>{"opened"});
    // The old connection's close is kept from the manager's handlers, but the first server is
    // still told that its client left.
    EXPECT_TRUE(KestrelTest::Await([&] { return first.disconnects == 1 && second.connects == 1; }));
}

TEST_F(ServerManagerTest, ClientNamesAndTheDecimalTextOfAnUnknownOne)
{
    EXPECT_EQ(Manager().GetClientName(17), "17");
    EXPECT_EQ(Manager().GetClientName(-1), "-1");
    Manager().AddClientName(17, "Ann");
    Manager().AddClientName(17, "Bob");
    EXPECT_EQ(Manager().GetClientName(17), "Bob");
}

TEST_F(ServerManagerTest, SendsGoOutWholeOnlyWhileConnected)
{
    EnetTestPeer peer;
    // Sent before there is a connection, so it is dropped and not kept for later. If it were kept,
    // the peer would receive three messages below instead of two.
    Manager().SendMessage(ID::QueryRoomList);
    ConnectTo(peer);
    Manager().SendMessage(ID::QueryRoomList);
    // 200 KiB is far more than one UDP datagram can carry, so the message has to be split and put
    // together again on the way.
    Bytes restoreFrame(200 * 1024, 0x5a);
    restoreFrame[0] = ID::RestoreFrame;
    // Sends may come from a thread other than the main one. Joining it before the wait puts this
    // send after the one above, which the expected order depends on.
    std::thread worker([&] { Manager().SendMessage(restoreFrame); });
    worker.join();
    auto others = [&] {
        std::vector<Bytes> messages = peer.received.Messages();
        // Heartbeats go out on their own schedule and would make the exact comparison depend on
        // timing.
        std::erase_if(messages, [](const Bytes& message) { return message[0] == ID::HeartBeat; });
        return messages;
    };
    ASSERT_TRUE(RunUntil([&] { return others().size() == 2; }));
    EXPECT_EQ(others(), (std::vector<Bytes>{{ID::QueryRoomList}, restoreFrame}));
}

namespace {

// Replies with the scripted timestamps, one pair per heartbeat, the last one repeated.
struct ScriptedReplies {
    // Each pair is the client's timestamp, then the server's. At least one pair is required,
    // because the index in Answer is held at the last element.
    std::vector<std::pair<std::int64_t, std::int64_t>> timestamps;
    // Atomic because the peer's callback raises it while the test's wait reads it.
    std::atomic<int> sent{0};

    std::vector<Bytes> Answer(const Bytes& message)
    {
        if (message.empty() || message[0] != ID::HeartBeat) {
            return {};
        }
        auto [client, server] = timestamps[std::min<std::size_t>(std::size_t(sent++), timestamps.size() - 1)];
        return {Kestrel::HeartBeatReply{{}, client, server}.Encode()};
    }
};

constexpr std::int64_t MS = ClockTicks::PER_MILLISECOND;
constexpr std::int64_t INT64_LOW = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t INT64_HIGH = std::numeric_limits<std::int64_t>::max();
// The server's clock 5 s ahead of the frozen client's.
constexpr std::int64_t SERVER_NOW = FROZEN_NOW - ClockTicks::UNIX_EPOCH + 5000 * MS;

} // namespace

TEST_F(ServerManagerTest, RepliesWithImpossibleTimestampsAreNotTimedAndCannotWinTheClockOffset)
{
    ScriptedReplies script;
    // Five bad pairs, then a good one that repeats. The fourth and fifth have a believable round
    // trip of 10 ms, shorter than the good one's 20, so they would win the clock offset if only
    // the round trip were checked.
    script.timestamps = {
        {FROZEN_NOW + 1000 * MS, SERVER_NOW},  // from the future: a negative round trip
        {INT64_LOW, SERVER_NOW},               // the round trip overflows
        {FROZEN_NOW - 61'000 * MS, SERVER_NOW}, // longer than any heartbeat waits
        {FROZEN_NOW - 10 * MS, INT64_HIGH},    // the server's clock past any real one
        {FROZEN_NOW - 10 * MS, -1},
        {FROZEN_NOW - 20 * MS, SERVER_NOW},    // the one honest reply
    };
    EnetTestPeer peer([&](const Bytes& message) { return script.Answer(message); });
    FreezeClock();
    ConnectTo(peer);
    ASSERT_TRUE(RunUntil([&] { return script.sent >= 5; }, std::chrono::seconds(20), std::chrono::milliseconds(100)));
    // Replies still on their way are handled in these frames, so the zeros below do not merely
    // mean that nothing has arrived.
    host.RunFrames(3);
    EXPECT_EQ(Manager().LastPing(), 0);
    EXPECT_EQ(Manager().GetLastServerUpdate(), 0) << "no reply counted";
    ASSERT_TRUE(RunUntil([&] { return Manager().LastPing() > 0; }, std::chrono::seconds(20), std::chrono::milliseconds(100)));
    EXPECT_EQ(Manager().LastPing(), 20);
    // Half of the 20 ms round trip is 10 ms, so the server is taken to have read SERVER_NOW when
    // the client's clock stood at FROZEN_NOW - 10 ms.
    EXPECT_EQ(Manager().ServerToLocalTime(SERVER_NOW), FROZEN_NOW - 10 * MS);
    // A room start time from a hostile server is held at the ends of the range instead of
    // wrapping round to the other end.
    EXPECT_GT(Manager().ServerToLocalTime(INT64_HIGH), FROZEN_NOW);
    EXPECT_LT(Manager().ServerToLocalTime(INT64_LOW), 0);
}

TEST_F(ServerManagerTest, ANewConnectStartsItsClockAfreshAndDeliversNothingTheOldConnectionSent)
{
    ScriptedReplies fast;
    fast.timestamps = {{FROZEN_NOW - 10 * MS, SERVER_NOW}};
    ScriptedReplies slow;
    // This server's clock is 65 s ahead: the 5 s within SERVER_NOW and another 60 s.
    slow.timestamps = {{FROZEN_NOW - 50 * MS, SERVER_NOW + 60'000 * MS}};
    EnetTestPeer first([&](const Bytes& message) { return fast.Answer(message); });
    EnetTestPeer second([&](const Bytes& message) { return slow.Answer(message); });
    FreezeClock();
    ConnectTo(first);
    // The reply is timed on arrival although no handler is attached; the message itself stays in
    // the queue, which is why it is counted there below.
    ASSERT_TRUE(RunUntil([&] { return Manager().LastPing() == 10; }));
    first.Send({ID::NoRoomsFound});
    ASSERT_TRUE(RunUntil([&] { return Manager().QueuedMessageCount() == 2; })) << "the reply and NoRoomsFound";

    ConnectTo(second);
    // Half of 50 ms gives the 25 ms below. With the first server's better round trip still in
    // force, the same timestamp would come out as FROZEN_NOW + 60 s - 5 ms.
    ASSERT_TRUE(RunUntil([&] { return Manager().LastPing() == 50; }));
    // The slower round trip of the new server sets the offset: the old best is gone.
    EXPECT_EQ(Manager().ServerToLocalTime(SERVER_NOW + 60'000 * MS), FROZEN_NOW - 25 * MS);
    Log().AttachAll(Manager());
    host.RunFrames(2);
    // Only the second server's reply is handed on; the two messages queued from the first went
    // with its connection.
    EXPECT_EQ(Log().events, std::vector<std::string>{"message " + std::to_string(ID::HeartBeatReply)});
}

TEST_F(ServerManagerTest, AServerThatSendsMoreThanCanWaitWhileNoHandlerIsAttachedIsDisconnected)
{
    EnetTestPeer peer;
    ConnectTo(peer);
    // The bound is inclusive, so one message more than the limit is sent.
    for (std::size_t i = 0; i <= ServerManager::MAX_QUEUED_MESSAGES; ++i) {
        peer.Send({ID::NoRoomsFound});
    }
    // The log is not attached to the manager in this test, since a message handler would empty the
    // queue. The connection events reach the log all the same.
    ASSERT_TRUE(RunUntil([&] { return Log().Has("CONNECTION_LOST"); }));
    EXPECT_TRUE(Log().Has("CONNECTION_ERROR"));
    EXPECT_EQ(Manager().GetServerState(), ServerState::Disconnected);
    EXPECT_LE(Manager().QueuedMessageCount(), ServerManager::MAX_QUEUED_MESSAGES);
}

namespace {

// Pings that end after scripted times of the frames' clock, or never.
class ScriptedPings : public Oak::PingSource {
public:
    // By address: the seconds until the ping ends and the milliseconds it then reports, or nothing
    // for a ping that never ends. Tick looks addresses up with at(), so each one that is pinged
    // needs an entry.
    std::map<std::string, std::optional<std::pair<double, int>>> script;
    std::vector<std::pair<std::string, double>> started;

    std::shared_ptr<const Oak::PingResult> Start(const std::string& address) override
    {
        auto result = std::make_shared<Oak::PingResult>();
        started.emplace_back(address, Oak::Time::GameTime());
        // The result is shared: the caller gets a view it can only read, and this list keeps the
        // one through which Tick finishes it.
        m_running.push_back({address, Oak::Time::GameTime(), result});
        return result;
    }

    // Called after each frame.
    void Tick()
    {
        for (Running& ping : m_running) {
            const auto& outcome = script.at(ping.address);
            // Ends are only noticed between frames. A ping started at 1.00 s with a script of 0.09
            // s finishes in the first Tick at or after 1.09 s.
            if (outcome && Oak::Time::GameTime() - ping.start >= outcome->first) {
                ping.result->Finish(outcome->second);
            }
        }
    }

private:
    struct Running {
        std::string address;
        double start;
        std::shared_ptr<Oak::PingResult> result;
    };
    std::vector<Running> m_running;
};

std::vector<Kestrel::ServerConfig> Servers(std::initializer_list<const char*> pingAddresses)
{
    std::vector<Kestrel::ServerConfig> servers;
    for (const char* address : pingAddresses) {
        servers.push_back({address, address, "127.0.0.1:7000", "", ServerType::ReliableUdp, false});
    }
    return servers;
}

} // namespace

TEST(ServerCheckRuns, OnlyWhenNoServerHasBeenChosen)
{
    for (bool chosen : {true, false}) {
        Oak::TestHost host;
        auto pings = std::make_shared<ScriptedPings>();
        pings->script["a"] = std::pair{0.01, 5};
        Oak::Ping::SetSource(pings);
        if (chosen) {
            // Any server choice already stored must keep the check from running, so no ping may
            // start.
            LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, 1);
        }
        host.Scenes().Register("Main", [](Oak::Scene& scene) {
            scene.CreateGameObject("ServerManager").AddComponent<ServerManager>().SetServerList(Servers({"a"}));
        });
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(3);
        // Tick is not called in this test, so the ping never ends; only whether one was started
        // matters.
        EXPECT_EQ(pings->started.size(), chosen ? 0u : 1u);
        // The ping source is set for the whole process, so it is put back before another test can
        // meet this one's script.
        Oak::Ping::SetSource(nullptr);
    }
}

TEST(ServerCheckRuns, StoresThePositionOfTheFastestServerThatAnswersInTime)
{
    using Outcome = std::optional<std::pair<double, int>>;
    struct Case {
        const char* what;
        std::vector<Outcome> outcomes;
        std::optional<int> stored;
    };
    for (const Case& c : {
             // Outcomes are in list order and the last value is the position to be stored, counted
             // from 0. Here 40 ms beats 90 ms, giving position 1. In the late-answer case the 300
             // ms ping is the faster but ends after 0.6 s, so the 450 ms one that ended after 0.45
             // s wins.
             Case{"90 ms, 40 ms and no answer", {std::pair{0.09, 90}, std::pair{0.04, 40}, std::nullopt}, 1},
             Case{"no answers", {std::nullopt, std::nullopt}, std::nullopt},
             Case{"a failure is no answer", {std::pair{0.01, -1}, std::pair{0.2, 200}}, 1},
             Case{"an answer after the half second it is allowed", {std::pair{0.6, 300}, std::pair{0.45, 450}}, 1},
             Case{"1000 ms or more cannot win", {std::pair{0.01, 1000}, std::pair{0.01, 999}}, 1},
             Case{"of two equal times the earlier stays", {std::pair{0.04, 40}, std::pair{0.04, 40}}, 0},
         }) {
        Oak::TestHost host;
        auto pings = std::make_shared<ScriptedPings>();
        const char* names[] = {"a", "b", "c"};
        std::vector<Kestrel::ServerConfig> servers;
        // There are three names, so a case can have at most three outcomes.
        for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
            pings->script[names[i]] = c.outcomes[i];
            servers.push_back(Servers({names[i]}).front());
        }
        Oak::Ping::SetSource(pings);
        // Captured by value, because the scene is built when the load runs and not at this line.
        host.Scenes().Register("Main", [servers](Oak::Scene& scene) {
            scene.CreateGameObject("ServerManager").AddComponent<ServerManager>().SetServerList(servers);
        });
        host.Scenes().LoadSceneAsync("Main");
        for (int frame = 0; frame < 200; ++frame) {
            host.RunFrames(1);
            // After the frame, so the manager sees a finished ping in the next one.
            pings->Tick();
        }
        ASSERT_EQ(pings->started.size(), c.outcomes.size()) << c.what;
        // Strictly later start times show that no two pings share a frame: each server is tried
        // after the one before it has answered or run out of time.
        for (std::size_t i = 1; i < pings->started.size(); ++i) {
            EXPECT_GT(pings->started[i].second, pings->started[i - 1].second) << c.what << ": one after another";
        }
        // Storing position 0, the setting's default, writes nothing: the check runs again
        // at the next start.
        LocalSettings& settings = LocalSettings::Instance();
        // No winner and a win at position 0 look the same here: the property is absent and reads
        // as 0.
        EXPECT_EQ(settings.HasProperty(LocalSettingType::SettingServerSelection), c.stored.value_or(0) > 0) << c.what;
        EXPECT_EQ(settings.TryGetIntProperty(LocalSettingType::SettingServerSelection), c.stored.value_or(0)) << c.what;
        Oak::Ping::SetSource(nullptr);
    }
}

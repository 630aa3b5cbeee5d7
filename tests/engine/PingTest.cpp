/*
 * Tests the ping feature at three levels: the bytes of ICMP echo messages, the system source that
 * sends real requests on the loopback, and the Ping class in front of a replaceable source.
 * Requests finish in the background, so tests poll the shared result until it is done. A result
 * that is zero or more is a round trip, and a negative one is a failure. ICMP sockets may be
 * forbidden to the user who runs the tests, so most cases use UDP probes and the others first find
 * out what is allowed.
 */
#include "engine/IcmpEcho.h"
#include "engine/Ping.h"
#include "engine/SystemPingSource.h"
#include "tests/engine/UdpEchoPeer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using Oak::IcmpEcho;
using Oak::SystemPingSource;
using KestrelTest::UdpEchoPeer;

namespace {

// An upper limit for slow machines; the polling ends as soon as a result is there.
constexpr auto GENEROUS = 20s;

// Polls the way a frame loop would, until the request is done or `limit` has passed.
bool WaitUntilDone(const Oak::PingResult& result, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!result.IsDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Asked once more after the loop, so a result that arrives just as the time runs out still
    // counts.
    return result.IsDone();
}

// Builds the probe of a request: four fixed letters, then the token's eight bytes, lowest first. A
// token of 0x0102 gives 02 01 and six zeros, 12 bytes in total. Since the token is part of the
// probe, an echo can be told from that of another request.
SystemPingSource::EchoProbe ProbeTo(std::uint16_t port)
{
    return {port, [](std::uint64_t token) {
                std::vector<std::uint8_t> bytes = {'T', 'E', 'S', 'T'};
                for (int i = 0; i < 8; ++i) {
                    bytes.push_back(static_cast<std::uint8_t>(token >> (8 * i)));
                }
                return bytes;
            }};
}

// Offers UDP as the sole method, so the outcome does not depend on the right to open ICMP sockets.
SystemPingSource ProbeOnly(std::uint16_t port, std::chrono::milliseconds timeout = SystemPingSource::DEFAULT_TIMEOUT)
{
    return SystemPingSource({{SystemPingSource::Method::UdpEcho}, ProbeTo(port), timeout});
}

// Tries to open an ICMP socket of the given type and closes it again. Raw sockets normally need a
// privilege, and on Linux datagram ones depend on a system setting for the user's group.
bool CanOpen(int type, int family = AF_INET)
{
    int fd = ::socket(family, type, family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP));
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::uint16_t PortThatNothingListensOn()
{
    // The peer lives just long enough to be given a port and is destroyed as the function returns.
    UdpEchoPeer closed;
    return closed.Port();
}

// What an echo reply to `request` looks like on the wire.
std::vector<std::uint8_t> ReplyTo(const IcmpEcho::Request& request)
{
    std::vector<std::uint8_t> reply = IcmpEcho::Encode(request);
    // Echo reply is type 129 in ICMPv6 and 0 in ICMP for IPv4. The checksum stays that of the
    // request, so IsReply must not be expected to verify it.
    reply[0] = request.ipv6 ? 129 : 0;
    return reply;
}

// Puts a 20-byte IPv4 header before the message, as raw IPv4 sockets deliver it. In 0x45 the 4 is
// the version and the 5 the header length in words of four bytes: 5 x 4 = 20.
std::vector<std::uint8_t> WithIpv4Header(std::vector<std::uint8_t> message, std::uint8_t versionAndLength = 0x45)
{
    std::vector<std::uint8_t> packet(20 + message.size(), 0);
    packet[0] = versionAndLength;
    // Protocol number 1 is ICMP; the other header fields stay zero.
    packet[9] = 1;
    std::copy(message.begin(), message.end(), packet.begin() + 20);
    return packet;
}

} // namespace

TEST(IcmpEcho, TheRequestCarriesItsFieldsAndAChecksumThatSumsToZero)
{
    // Each byte of the fields differs from its neighbours, so a swapped byte order would show.
    IcmpEcho::Request request{false, 0x1234, 0xbeef, 0x0102030405060708};
    std::vector<std::uint8_t> bytes = IcmpEcho::Encode(request);
    ASSERT_EQ(bytes.size(), IcmpEcho::SIZE);
    EXPECT_EQ(bytes[0], 8);
    // The identifier and the sequence are in network order, unlike the token.
    EXPECT_EQ(bytes[4], 0x12);
    EXPECT_EQ(bytes[5], 0x34);
    EXPECT_EQ(bytes[6], 0xbe);
    EXPECT_EQ(bytes[7], 0xef);
    EXPECT_EQ(bytes[8], 0x08) << "the token, little-endian";
    EXPECT_EQ(IcmpEcho::Checksum(bytes), 0) << "a correct checksum makes the whole message sum to zero";
    // 128 is the ICMPv6 echo request, where IPv4 uses 8.
    EXPECT_EQ(IcmpEcho::Encode({true, 1, 2, 3})[0], 128);
}

TEST(IcmpEcho, OnlyTheAnswerToTheRequestCountsAsItsReply)
{
    IcmpEcho::Request request{false, 77, 9, 0xfeedfacecafebeef};
    // The first flag says that an IPv4 header precedes the message, the second that the identifier
    // must match.
    IcmpEcho::Framing datagram{false, false};
    IcmpEcho::Framing raw{true, true};
    auto reply = ReplyTo(request);
    auto otherToken = ReplyTo({false, 77, 9, 1});
    auto otherSequence = ReplyTo({false, 77, 10, request.token});
    auto otherIdentifier = ReplyTo({false, 78, 9, request.token});
    // One byte short of a full message.
    auto truncated = std::vector<std::uint8_t>(reply.begin(), reply.end() - 1);
    // Differs from the accepted reply in its type, so the type must be checked as well as the
    // fields.
    auto ownRequest = IcmpEcho::Encode(request);

    EXPECT_TRUE(IcmpEcho::IsReply(reply, request, datagram));
    EXPECT_TRUE(IcmpEcho::IsReply(otherIdentifier, request, datagram)) << "the kernel owns a datagram socket's identifier";
    EXPECT_TRUE(IcmpEcho::IsReply(WithIpv4Header(reply), request, raw));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> packet;
        IcmpEcho::Framing framing;
    };
    // Each case changes one thing about a reply that would be accepted. With 0x46 the header
    // claims 6 x 4 = 24 bytes, so the message would be read from four bytes too far on.
    for (const Case& refused : {
             Case{"our own request, which a raw socket also sees", WithIpv4Header(ownRequest), raw},
             Case{"another token", otherToken, datagram},
             Case{"another sequence", otherSequence, datagram},
             Case{"another identifier on a raw socket", WithIpv4Header(otherIdentifier), raw},
             Case{"a cut message", truncated, datagram},
             Case{"no IP header where one belongs", reply, raw},
             Case{"an IP header too short to be one", std::vector<std::uint8_t>(reply.begin(), reply.begin() + 12), raw},
             Case{"an IPv6 reply to an IPv4 request", ReplyTo({true, 77, 9, request.token}), datagram},
             Case{"an IP header length past the real one", WithIpv4Header(reply, 0x46), raw},
             Case{"nothing", {}, datagram},
         }) {
        EXPECT_FALSE(IcmpEcho::IsReply(refused.packet, request, refused.framing)) << refused.what;
    }
    IcmpEcho::Request v6{true, 5, 6, 7};
    EXPECT_TRUE(IcmpEcho::IsReply(ReplyTo(v6), v6, {false, true})) << "raw ICMPv6 sockets hand over the message alone";
}

TEST(SystemPing, AProbeDatagramAnsweredUnchangedTimesTheRoundTrip)
{
    for (bool ipv6 : {false, true}) {
        UdpEchoPeer peer(UdpEchoPeer::Answer::Same, ipv6);
        SystemPingSource source = ProbeOnly(peer.Port());
        auto result = source.Start(ipv6 ? "::1" : "127.0.0.1");
        ASSERT_TRUE(WaitUntilDone(*result, GENEROUS));
        EXPECT_GE(result->Time(), 0) << (ipv6 ? "IPv6" : "IPv4");
        // One request sends exactly one probe.
        EXPECT_EQ(peer.Received(), 1);
    }
}

TEST(SystemPing, AHostNameIsResolvedFirst)
{
    UdpEchoPeer peer;
    SystemPingSource source = ProbeOnly(peer.Port());
    auto result = source.Start("localhost");
    ASSERT_TRUE(WaitUntilDone(*result, GENEROUS));
    EXPECT_GE(result->Time(), 0);
}

TEST(SystemPing, FailuresEndNegative)
{
    UdpEchoPeer altered(UdpEchoPeer::Answer::Altered);
    UdpEchoPeer silent(UdpEchoPeer::Answer::None);
    struct Case {
        const char* what;
        std::uint16_t port;
        const char* address;
    };
    // The first case gets an answer with the wrong content, the second none at all, the third
    // meets a closed port, and the last two have no address to send to. Names under "invalid" are
    // reserved and do not resolve.
    for (const Case& failing : {
             Case{"an answer that is not the probe", altered.Port(), "127.0.0.1"},
             Case{"no answer within the time", silent.Port(), "127.0.0.1"},
             Case{"a port that nothing listens on", PortThatNothingListensOn(), "127.0.0.1"},
             Case{"a name that does not resolve", altered.Port(), "no-such-host.invalid"},
             Case{"no address at all", altered.Port(), ""},
         }) {
        // The short timeout is what ends the silent case; GENEROUS just limits how long the test
        // itself waits.
        SystemPingSource source = ProbeOnly(failing.port, 300ms);
        auto result = source.Start(failing.address);
        ASSERT_TRUE(WaitUntilDone(*result, GENEROUS)) << failing.what;
        EXPECT_LT(result->Time(), 0) << failing.what;
    }
    // Shows that the probe did reach the altering peer, so the first case failed on the answer and
    // not for want of one.
    EXPECT_GE(altered.Received(), 1);
}

TEST(SystemPing, IcmpEchoOfTheLoopbackWorksWhereTheSocketCanBeOpened)
{
    for (auto [method, type] : {std::pair{SystemPingSource::Method::IcmpDatagram, SOCK_DGRAM},
                                std::pair{SystemPingSource::Method::IcmpRaw, SOCK_RAW}}) {
        // Each method stands alone here, so no other can step in when its socket is refused. No
        // probe is given, as neither method sends UDP.
        SystemPingSource source({{method}, std::nullopt, GENEROUS});
        auto result = source.Start("127.0.0.1");
        ASSERT_TRUE(WaitUntilDone(*result, GENEROUS));
        // Either outcome is checked: success where this process may open such a socket, failure
        // where it may not.
        if (CanOpen(type)) {
            EXPECT_GE(result->Time(), 0) << "socket type " << type;
        } else {
            EXPECT_LT(result->Time(), 0) << "socket type " << type << " is not allowed here";
        }
    }
}

TEST(SystemPing, TheFirstMethodThatCanBeUsedIsUsedAndNamedInTheLog)
{
    KestrelTest::LogCapture log;
    UdpEchoPeer peer;
    // UDP comes last, as the fallback when neither kind of ICMP socket can be opened.
    SystemPingSource source({{SystemPingSource::Method::IcmpDatagram, SystemPingSource::Method::IcmpRaw,
                              SystemPingSource::Method::UdpEcho},
                             ProbeTo(peer.Port()),
                             GENEROUS});
    // Two requests through one source show that the method is logged the first time and not again.
    for (int i = 0; i < 2; ++i) {
        auto result = source.Start("127.0.0.1");
        ASSERT_TRUE(WaitUntilDone(*result, GENEROUS));
        EXPECT_GE(result->Time(), 0);
    }
    bool icmp = CanOpen(SOCK_DGRAM) || CanOpen(SOCK_RAW);
    // If any ICMP socket opens, the peer must get nothing; otherwise both requests reach it.
    EXPECT_EQ(peer.Received(), icmp ? 0 : 2);
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Ping: "), 1) << "named once, not per request";
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "probe datagrams to UDP port " + std::to_string(peer.Port())), icmp ? 0 : 1);
}

TEST(SystemPing, ASourceGoingAwayEndsItsWaitingRequestsAsFailures)
{
    UdpEchoPeer silent(UdpEchoPeer::Answer::None);
    // Declared outside the block, so the result can still be read after the source is gone.
    std::shared_ptr<const Oak::PingResult> result;
    auto started = std::chrono::steady_clock::now();
    {
        SystemPingSource source = ProbeOnly(silent.Port(), 60s);
        result = source.Start("127.0.0.1");
        // Waits until the probe has arrived, so the request is truly under way when the source is
        // destroyed.
        while (silent.Received() == 0) {
            std::this_thread::sleep_for(1ms);
        }
    }
    // No polling here: the result must be done by the time the source's destructor returns.
    EXPECT_TRUE(result->IsDone());
    EXPECT_LT(result->Time(), 0);
    // The request had 60 s, so ending within 30 s shows that destruction cut it short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "it did not wait for the request's time to run out";
}

TEST(Ping, RequestsGoToTheReplaceableSource)
{
    // Records the addresses it is given and returns one shared result, which the test finishes by
    // hand at the moment it chooses.
    class Scripted : public Oak::PingSource {
    public:
        std::vector<std::string> addresses;
        std::shared_ptr<Oak::PingResult> result = std::make_shared<Oak::PingResult>();

        std::shared_ptr<const Oak::PingResult> Start(const std::string& address) override
        {
            addresses.push_back(address);
            return result;
        }
    };
    auto scripted = std::make_shared<Scripted>();
    Oak::Ping::SetSource(scripted);
    Oak::Ping ping("10.1.2.3");
    EXPECT_FALSE(ping.IsDone());
    EXPECT_EQ(ping.Time(), Oak::PingResult::FAILED) << "negative until done";
    scripted->result->Finish(42);
    // A second outcome must not replace the first, so Time stays 42.
    scripted->result->Finish(7);
    EXPECT_TRUE(ping.IsDone());
    EXPECT_EQ(ping.Time(), 42) << "the first outcome stands";
    EXPECT_EQ(scripted->addresses, std::vector<std::string>{"10.1.2.3"});
    // The source is shared by the whole process, so it is reset for tests that run later; null
    // brings back the system's own.
    Oak::Ping::SetSource(nullptr);
    EXPECT_NE(Oak::Ping::Source(), scripted) << "the system's ping is back";
}

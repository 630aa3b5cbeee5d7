/*
 * Checks two address parsers against tables of accepted and refused texts. HostAndPort::Parse
 * splits a plain host and port, while WebsocketUrl::Parse also takes a scheme and target and fills
 * in what the URL leaves out. Both report bad input by an empty optional.
 */
#include "net/HostAndPort.h"
#include "net/WebsocketUrl.h"

#include <gtest/gtest.h>

using Kestrel::HostAndPort;
using Kestrel::WebsocketUrl;

TEST(HostAndPort, AHostAColonAndADecimalPort)
{
    struct Case {
        const char* address;
        std::optional<HostAndPort> expected;
    };
    for (const Case& c : {
             // Both ends of the port range, 0 and 65535, are accepted. A larger number, a sign,
             // trailing letters, an empty part or a second colon is refused.
             Case{"game.example.org:7000", HostAndPort{"game.example.org", 7000}},
             Case{"127.0.0.1:0", HostAndPort{"127.0.0.1", 0}},
             Case{"10.0.0.1:65535", HostAndPort{"10.0.0.1", 65535}},
             Case{"host:65536", std::nullopt},
             Case{"host:-1", std::nullopt},
             Case{"host:70x", std::nullopt},
             Case{"host:", std::nullopt},
             Case{":7000", std::nullopt},
             Case{"host", std::nullopt},
             Case{"a:1:2", std::nullopt},
             Case{"", std::nullopt},
         }) {
        std::optional<HostAndPort> parsed = HostAndPort::Parse(c.address);
        // Stops when only one side has a value, so that the lines below never read an empty
        // expectation.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.address;
        if (parsed) {
            EXPECT_EQ(parsed->host, c.expected->host) << c.address;
            EXPECT_EQ(parsed->port, c.expected->port) << c.address;
        }
    }
}

TEST(WebsocketUrl, SchemeHostPortAndTarget)
{
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        const char* port;
        const char* target;
        const char* hostHeader;
    };
    for (const Case& c : {
             // Without a port, ws gets 80 and wss gets 443. The target begins with a slash even if
             // the URL has none, and the part from # on is dropped. An IPv6 host loses its
             // brackets, but the host header keeps them.
             Case{"ws://127.0.0.1:7001/", false, "127.0.0.1", "7001", "/", "127.0.0.1:7001"},
             Case{"ws://game.example.org", false, "game.example.org", "80", "/", "game.example.org:80"},
             Case{"wss://game.example.org/lobby?v=2#top", true, "game.example.org", "443", "/lobby?v=2", "game.example.org:443"},
             Case{"wss://[::1]:9000/x", true, "::1", "9000", "/x", "[::1]:9000"},
             Case{"ws://h?q", false, "h", "80", "/?q", "h:80"},
         }) {
        std::optional<WebsocketUrl> parsed = WebsocketUrl::Parse(c.url);
        ASSERT_TRUE(parsed) << c.url;
        EXPECT_EQ(parsed->secure, c.secure) << c.url;
        EXPECT_EQ(parsed->host, c.host) << c.url;
        EXPECT_EQ(parsed->port, c.port) << c.url;
        EXPECT_EQ(parsed->target, c.target) << c.url;
        EXPECT_EQ(parsed->HostHeader(), c.hostHeader) << c.url;
    }
    // Port 0 is refused here, although HostAndPort accepts it.
    for (const char* refused : {"http://host/", "ws://", "ws://:80/", "ws://host:0/", "ws://host:99999/", "ws://host:x/",
                                "ws://user:secret@host/", "wss://[::1/", "wss://[::1]x/", "127.0.0.1:7001"}) {
        EXPECT_FALSE(WebsocketUrl::Parse(refused)) << refused;
    }
}

/*
 * Feeds argument lists to CommandLine::Parse and checks which alternative of the returned variant
 * comes back: settings, a request for help or the version, or an error with its reason. One test
 * covers the accepted options and their defaults, the other the refused ones.
 */
#include "server/CommandLine.h"

#include <gtest/gtest.h>

using KestrelServer::CommandLine;
using KestrelServer::ServerSettings;

TEST(ServerCommandLine, DefaultsAndEveryOption)
{
    // std::get throws when Parse returned another alternative, so an unexpected error ends the
    // test here.
    auto defaults = std::get<ServerSettings>(CommandLine::Parse({}));
    EXPECT_EQ(defaults.udpPort, 7000);
    EXPECT_EQ(defaults.webSocketPort, 7001);
    EXPECT_EQ(defaults.bindAddress, "0.0.0.0");
    EXPECT_TRUE(defaults.certificateFile.empty());

    // Mixes the two spellings, a value as the next argument and a value after an equals sign. Port
    // 0 is accepted, and --udp-port comes twice, first as 0 and then as 9000.
    auto parsed = CommandLine::Parse({"--udp-port", "0", "--ws-port=0", "--bind", "127.0.0.1", "--cert", "c.pem",
        "--key", "k.pem", "--max-clients", "12", "--max-rooms", "3", "--max-input-history", "5000", "--message-rate",
        "30", "--max-bad-messages", "4", "--supplier-timeout-ms", "250", "--counters-interval", "2", "--udp-port",
        "9000"});
    auto settings = std::get<ServerSettings>(parsed);
    EXPECT_EQ(settings.udpPort, 9000); // the last one holds
    EXPECT_EQ(settings.webSocketPort, 0);
    EXPECT_EQ(settings.bindAddress, "127.0.0.1");
    EXPECT_EQ(settings.certificateFile, "c.pem");
    EXPECT_EQ(settings.keyFile, "k.pem");
    EXPECT_EQ(settings.limits.maxClients, 12);
    EXPECT_EQ(settings.limits.maxRooms, 3);
    EXPECT_EQ(settings.limits.maxInputHistory, 5000);
    EXPECT_EQ(settings.limits.messageRate, 30);
    EXPECT_EQ(settings.limits.maxBadMessages, 4);
    EXPECT_EQ(settings.limits.supplierTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(settings.countersInterval, std::chrono::seconds(2));
    // Help and version win even after a valid option, so no settings come back.
    EXPECT_TRUE(std::holds_alternative<CommandLine::Help>(CommandLine::Parse({"--max-rooms", "3", "--help"})));
    EXPECT_TRUE(std::holds_alternative<CommandLine::Version>(CommandLine::Parse({"--max-rooms", "3", "--version"})));
}

TEST(ServerCommandLine, BadCommandLinesSayWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        // Only a part of the message, so a row can leave out the wording it does not care about.
        const char* reason;
    };
    // The port rows sit just outside the range on both sides, 65536 and -1. The last row also
    // lacks --cert, but its empty value is what gets reported.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"extra"}, "unknown option extra"},
        {{"--udp-port"}, "--udp-port needs a value"},
        {{"--udp-port", "65536"}, "--udp-port needs a whole number from 0 to 65535, not '65536'"},
        {{"--ws-port", "-1"}, "from 0 to 65535"},
        {{"--ws-port", "70a"}, "not '70a'"},
        {{"--bind", "localhost"}, "--bind needs an IPv4 address"},
        {{"--bind", "::1"}, "--bind needs an IPv4 address"},
        {{"--max-clients", "5000"}, "from 1 to 2800"},
        {{"--max-input-history", "10"}, "from 1000"},
        {{"--cert", "c.pem"}, "--cert and --key go together"},
        {{"--key="}, "--key needs a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        auto result = CommandLine::Parse(c.arguments);
        auto* error = std::get_if<CommandLine::Error>(&result);
        // get_if gives null for any other alternative, so a wrongly accepted command line stops
        // here instead of being dereferenced below.
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->reason;
    }
}

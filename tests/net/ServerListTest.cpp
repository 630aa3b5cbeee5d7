/*
 * Checks where the server list comes from and how bad input is reported. The loading tests write
 * real files and go through ServerList::Load, which takes a chosen file first, then the user's
 * file, then the bundled list; the last test hands text straight to ServerList::Parse and compares
 * the exact error. A choice made with ServerList::ChooseFile holds for later loads, so each test
 * that makes one takes it back with std::nullopt.
 */
#include "engine/headless/TestHost.h"
#include "net/ServerList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using Kestrel::ServerConfig;
using Kestrel::ServerList;
using Kestrel::ServerType;

namespace {

// Leaves out "flag" and "development", so loading it also shows the values an entry gets without
// them.
const char* const ONE_SERVER = R"([
  {"displayName": "Mine", "pingIP": "192.0.2.7", "connectAddress": "192.0.2.7:7100", "serverType": "ReliableUdp"}
])";

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before a following Load reads it. Binary mode keeps the line ends as given, which the line
// numbers in the errors depend on.
void Write(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(ServerList, TheBundledListOffersThisComputerOverBothTransportsOnTheServersDefaultPorts)
{
    Oak::TestHost host;
    std::vector<ServerConfig> servers = ServerList::Load();
    // An ASSERT, since the indexing below needs both entries to exist.
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].serverType, ServerType::ReliableUdp);
    EXPECT_EQ(servers[0].connectAddress, "127.0.0.1:7000");
    EXPECT_EQ(servers[1].serverType, ServerType::Websockets);
    EXPECT_EQ(servers[1].connectAddress, "ws://127.0.0.1:7001/");
    for (const ServerConfig& server : servers) {
        EXPECT_EQ(server.pingIP, "127.0.0.1");
        EXPECT_FALSE(server.development);
        EXPECT_FALSE(server.displayName.empty());
    }
}

TEST(ServerList, TheUsersFileReplacesTheBundledOneAndAFileNamedOnTheCommandLineReplacesBoth)
{
    Oak::TestHost host;
    KestrelTest::TempFolder elsewhere;
    Write(ServerList::UserFile(), ONE_SERVER);
    std::vector<ServerConfig> servers = ServerList::Load();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].displayName, "Mine");
    EXPECT_EQ(servers[0].flag, "") << "optional";
    EXPECT_FALSE(servers[0].development) << "optional";

    std::filesystem::path chosen = elsewhere.Path() / "lan.json";
    Write(chosen, R"([{"displayName": "LAN", "pingIP": "lan-box", "connectAddress": "wss://lan-box/", "flag": "flags/lan",
                       "serverType": "Websockets", "development": false},
                      {"displayName": "Dev", "pingIP": "::1", "connectAddress": "localhost:7000", "serverType": "ReliableUdp",
                       "development": true}])");
    ServerList::ChooseFile(chosen);
    servers = ServerList::Load();
    // Taken back before the first check that can end the test, so a failure below cannot leave the
    // choice in force for another test.
    ServerList::ChooseFile(std::nullopt);
    ASSERT_EQ(servers.size(), 2u);
    // Compares the whole entry at once, so a value that landed in the wrong field shows up too.
    EXPECT_EQ(servers[0], (ServerConfig{"LAN", "lan-box", "wss://lan-box/", "flags/lan", ServerType::Websockets, false}));
    EXPECT_TRUE(servers[1].development);
}

TEST(ServerList, AFileThatCannotBeUsedIsReportedByNameAndLineAndTheBundledListIsUsed)
{
    Oak::TestHost host;
    KestrelTest::TempFolder elsewhere;
    // Loaded before the broken file is written, so this is the bundled list that both fallbacks
    // are compared with.
    std::vector<ServerConfig> bundled = ServerList::Load();
    Write(ServerList::UserFile(), "[\n  {\"displayName\": \"Mine\",\n   \"pingIP\" \"x\"}\n]");
    {
        // Each block has its own capture, so a count of 1 refers to the single Load inside it.
        KestrelTest::LogCapture log;
        EXPECT_EQ(ServerList::Load(), bundled);
        EXPECT_EQ(log.Count(Oak::LogLevel::Error, ServerList::UserFile().string() + " is malformed: line 3: "), 1);
        EXPECT_EQ(log.Count(Oak::LogLevel::Warning, "Using the bundled server list instead"), 1);
    }
    std::filesystem::path missing = elsewhere.Path() / "missing.json";
    ServerList::ChooseFile(missing);
    {
        KestrelTest::LogCapture log;
        EXPECT_EQ(ServerList::Load(), bundled) << "a missing chosen file does not fall back to the user's broken one either";
        EXPECT_EQ(log.Count(Oak::LogLevel::Error, "Cannot read the server list " + missing.string()), 1);
    }
    ServerList::ChooseFile(std::nullopt);
}

TEST(ServerList, EachProblemNamesTheLineOfTheEntryOrOfTheSyntaxError)
{
    // Valid by itself, as the last check of this test shows, so an error in a case that contains
    // it comes from what stands around it.
    const std::string good = R"({"displayName": "A", "pingIP": "h", "connectAddress": "h:1", "serverType": "ReliableUdp"})";
    struct Case {
        std::string text;
        std::string error;
    };
    for (const Case& c : {
             Case{"[\n" + good + ",\n\n  {\"displayName\": \"B\"}\n]", "line 4: entry 2: \"pingIP\" is missing"},
             Case{"[" + good + ",\n 7]", "line 2: entry 2: an entry must be an object"},
             Case{"[\n  {\"displayName\": 5, \"pingIP\": \"h\", \"connectAddress\": \"h:1\", \"serverType\": \"ReliableUdp\"}]",
                  "line 2: entry 1: \"displayName\" must be a text"},
             Case{"[{\"displayName\": \"A\", \"pingIP\": \"h\", \"connectAddress\": \"h:1\", \"serverType\": \"Carrier pigeon\"}]",
                  "line 1: entry 1: \"serverType\" must be \"ReliableUdp\" or \"Websockets\", not \"Carrier pigeon\""},
             Case{"[{\"displayName\": \"A\", \"pingIP\": \"h\", \"connectAddress\": \"h\", \"serverType\": \"ReliableUdp\"}]",
                  "line 1: entry 1: \"connectAddress\" must be a host, a colon and a port from 0 to 65535, not \"h\""},
             Case{"[{\"displayName\": \"A\", \"pingIP\": \"h\", \"connectAddress\": \"h:1\", \"serverType\": \"Websockets\"}]",
                  "line 1: entry 1: \"connectAddress\" must be a ws:// or wss:// URL, not \"h:1\""},
             Case{"[{\"displayName\": \"A\", \"pingIP\": \"h\", \"connectAddress\": \"h:1\", \"serverType\": \"ReliableUdp\", "
                  "\"development\": \"no\"}]",
                  "line 1: entry 1: \"development\" must be true or false"},
             Case{"[{\"displayName\": \"\", \"pingIP\": \"h\", \"connectAddress\": \"h:1\", \"serverType\": \"ReliableUdp\"}]",
                  "line 1: entry 1: \"displayName\" and \"pingIP\" must not be empty"},
             Case{"[{\"displayName\": \"A\", \"pingIP\": \"h\", \"connectAddress\": \"h:1\", \"serverType\": \"ReliableUdp\", "
                  "\"development\": true}]",
                  "line 1: the list offers no server that is not a development entry"},
             Case{"[]", "line 1: the list offers no server that is not a development entry"},
             Case{"{\"servers\": []}", "line 1: the list must be an array of entries"},
             Case{"[\n" + good + "\n  \"{[\\\"\" x", "line 3: syntax error while parsing array - unexpected string literal; expected ']'"},
             Case{"", "line 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
             Case{"[\n 1e999]", "line 2: number overflow parsing '1e999'"},
         }) {
        ServerList::Parsed parsed = ServerList::Parse(c.text);
        EXPECT_EQ(parsed.error, c.error) << c.text;
        // Holds for the cases with a good first entry as well: one bad entry discards the whole
        // list, not just itself.
        EXPECT_TRUE(parsed.servers.empty()) << c.text;
    }
    EXPECT_EQ(ServerList::Parse("[" + good + "]").error, "");
}

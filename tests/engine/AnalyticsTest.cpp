/*
 * Runs the analytics calls against a test host's data folder and checks both results of an event:
 * a line in the log and a JSON line in a file. The file is read back through a JSON parser, so its
 * format is checked along with its content. Other cases cover text that is awkward to encode and a
 * file that cannot be opened.
 */
#include "engine/Analytics.h"
#include "engine/Application.h"
#include "engine/headless/TestHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

using Oak::Analytics;

namespace {

// Parses each line by itself; parse throws on an invalid or empty line, which fails the calling
// test.
std::vector<nlohmann::json> Lines(const std::filesystem::path& file)
{
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

} // namespace

TEST(Analytics, TheThreeEventsAreLoggedAndAppendedAsJsonLinesInTheDataFolder)
{
    Oak::TestHost host;
    std::filesystem::path file = host.DataDir() / Analytics::FILE_NAME;
    // The temporary stream closes at the end of this statement, so the earlier line is on disk
    // before the first event is appended.
    std::ofstream(file) << R"({"event":"earlier"})" << "\n";
    KestrelTest::LogCapture log;

    Analytics::Login();
    Analytics::LevelStart("sf2");
    Analytics::LevelEnd("sf2");

    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Analytics: login"), 1);
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Analytics: level_start rom=sf2"), 1);
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Analytics: level_end rom=sf2"), 1);
    std::vector<nlohmann::json> lines = Lines(file);
    ASSERT_EQ(lines.size(), 4u) << "appended after what was there";
    EXPECT_EQ(lines[0]["event"], "earlier");
    EXPECT_EQ(lines[1]["event"], "login");
    EXPECT_TRUE(lines[1]["parameters"].empty());
    EXPECT_EQ(lines[2]["event"], "level_start");
    EXPECT_EQ(lines[2]["parameters"]["rom"], "sf2");
    EXPECT_EQ(lines[3]["event"], "level_end");
    EXPECT_EQ(lines[3]["parameters"]["rom"], "sf2");
    std::string time = lines[3]["time"];
    // Compares the length alone, 24 characters with milliseconds, since the time itself differs on
    // each run.
    EXPECT_EQ(time.size(), std::string("2025-01-31T12:34:56.789Z").size()) << time;
    EXPECT_EQ(time.back(), 'Z') << "UTC";
}

TEST(Analytics, TextThatIsNotUtf8OrQuotesStaysOneValidLine)
{
    Oak::TestHost host;
    // The byte ff never occurs in UTF-8, the quote would end a JSON string, and a raw newline
    // would split the record in two.
    Analytics::LevelStart("bad\xff\"name\n");
    std::vector<nlohmann::json> lines = Lines(host.DataDir() / Analytics::FILE_NAME);
    ASSERT_EQ(lines.size(), 1u);
    std::string rom = lines[0]["parameters"]["rom"];
    // A match at position 0 means the text starts with "bad". What replaces the invalid byte after
    // it is left open.
    EXPECT_EQ(rom.rfind("bad", 0), 0u);
    EXPECT_NE(rom.find("\"name\n"), std::string::npos);
}

TEST(Analytics, AFileThatCannotBeWrittenCostsTheLineWithAWarningButTheEventIsLogged)
{
    Oak::TestHost host;
    // A folder with the file's name makes opening it for writing fail, whatever the user's
    // permissions.
    std::filesystem::create_directory(host.DataDir() / Analytics::FILE_NAME);
    KestrelTest::LogCapture log;
    Analytics::Login();
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Analytics: login"), 1);
    EXPECT_EQ(log.Count(Oak::LogLevel::Warning, "Cannot append the analytics event"), 1);
}

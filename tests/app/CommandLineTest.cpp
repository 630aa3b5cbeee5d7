/*
 * Feeds argument lists to the command line parser and checks the options or the exact error text
 * that come back. Parsing goes through one helper that takes just what a user types after the
 * program's name. Accepted lists are judged by the result's options, refused ones by its error,
 * which is empty on success. No process is started and the cases share no state, so they can run
 * in any order.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Takes the vector by value so that a test can write a braced list at the call. The views point at
// string literals, which outlive both the vector and the result.
CommandLine::Result Parse(std::vector<std::string_view> arguments)
{
    return CommandLine::Parse(arguments);
}

} // namespace

TEST(CommandLine, ReadsEachOptionInBothSpellings)
{
    CommandLine::Result spaced = Parse({"--headless", "--frames", "120", "--data-dir", "/tmp/k"});
    ASSERT_EQ(spaced.error, "");
    EXPECT_TRUE(spaced.options.headless);
    EXPECT_EQ(spaced.options.frames, 120);
    EXPECT_EQ(spaced.options.dataDir, std::filesystem::path("/tmp/k"));

    // A value joined with "=" must reach the same option as one given as the next argument.
    CommandLine::Result joined = Parse({"--frames=7", "--data-dir=rel/dir"});
    ASSERT_EQ(joined.error, "");
    EXPECT_EQ(joined.options.frames, 7);
    EXPECT_EQ(joined.options.dataDir, std::filesystem::path("rel/dir"));
    // Headless was given to the first parse only, so nothing may carry over into this one.
    EXPECT_FALSE(joined.options.headless);

    EXPECT_TRUE(Parse({"-h"}).options.showHelp);
    EXPECT_TRUE(Parse({"--version"}).options.showVersion);
    EXPECT_TRUE(Parse({"--random-input"}).options.randomInput);
    EXPECT_FALSE(Parse({"--headless"}).options.randomInput);
    EXPECT_TRUE(Parse({"--demo"}).options.demo);
    EXPECT_TRUE(Parse({"--headless", "--fast"}).options.fast);
    EXPECT_FALSE(Parse({"--headless"}).options.fast);
    EXPECT_FALSE(Parse({"--headless"}).options.demo);
    // Without --frames the field tests false. No accepted count can be mistaken for that, as 0 is
    // itself refused.
    EXPECT_FALSE(Parse({}).options.frames);
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstandWithAClearReason)
{
    struct Case {
        std::vector<std::string_view> arguments;
        std::string error;
    };
    // The --frames rows walk the edges of the number: text, 0 just below the least, a negative,
    // digits with a letter behind them, and twenty digits that overflow 64 bits. "-3" starts with
    // a dash, yet is reported as a bad value and not as an unknown option.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--frames"}, "--frames needs a value: --frames N"},
        {{"--frames", "abc"}, "--frames takes a whole number of frames from 1 up, not 'abc'"},
        {{"--frames", "0"}, "--frames takes a whole number of frames from 1 up, not '0'"},
        {{"--frames", "-3"}, "--frames takes a whole number of frames from 1 up, not '-3'"},
        {{"--frames", "12x"}, "--frames takes a whole number of frames from 1 up, not '12x'"},
        {{"--frames", "99999999999999999999"}, "--frames takes a whole number of frames from 1 up, not '99999999999999999999'"},
        {{"--data-dir="}, "--data-dir needs a folder"},
        {{"--headless=yes"}, "--headless takes no value"},
    };
    for (const Case& c : cases) {
        // The whole text is compared, so a change of wording in the parser must be made in the
        // table too.
        EXPECT_EQ(Parse(c.arguments).error, c.error);
    }
}

TEST(CommandLine, HelpListsEveryOption)
{
    std::string help = CommandLine::HelpText();
    for (const char* option : {"--headless", "--frames N", "--data-dir DIR", "--random-input", "--version", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(CommandLine, TakesTheCoreLibraryToPlayWith)
{
    EXPECT_EQ(Parse({"--core", "/cores/fbneo_libretro.so"}).options.corePath, std::filesystem::path("/cores/fbneo_libretro.so"));
    EXPECT_EQ(Parse({"--core=rel.so"}).options.corePath, std::filesystem::path("rel.so"));
    EXPECT_FALSE(Parse({}).options.corePath);
    // An empty value and no value at all are told apart: "--core=" gives an empty path, while a
    // final "--core" has nothing after it.
    EXPECT_EQ(Parse({"--core="}).error, "--core needs the path of a core library");
    EXPECT_EQ(Parse({"--core"}).error, "--core needs a value: --core PATH");
    EXPECT_NE(CommandLine::HelpText().find("--core PATH"), std::string::npos);
}

TEST(CommandLine, ServersNamesTheServerListFile)
{
    EXPECT_EQ(Parse({"--servers", "lan.json"}).options.serversFile, std::filesystem::path("lan.json"));
    EXPECT_FALSE(Parse({}).options.serversFile);
    EXPECT_EQ(Parse({"--servers="}).error, "--servers needs a file");
}

/*
 * Pins down how a core's options are declared, looked up and changed. Variables are built either
 * from parallel lists of keys, descriptions and choices or from declaration strings that
 * FromDeclarations() splits. Lookups ignore the case of a key, and the first choice is the
 * starting value. Set() raises an update flag that TakeUpdated() reports once and clears.
 */
#include "libretro/CoreError.h"
#include "libretro/Variables.h"

#include <gtest/gtest.h>

using Libretro::Variables;

TEST(Variables, StartAtTheFirstChoiceAndMatchKeysInAnyCase)
{
    Variables variables({"Speed", "sound"}, {"Game speed", "Sound"}, {{"0", "1", "2"}, {"on", "off"}});
    // Keys come back in lower case and sorted, not in the order declared.
    EXPECT_EQ(variables.GetValidVariables(), (std::vector<std::string>{"sound", "speed"}));
    EXPECT_TRUE(variables.HasVariable("SPEED"));
    EXPECT_EQ(variables.Get("speed"), "0");
    EXPECT_EQ(variables.GetChoices("Speed"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(variables.GetDescription("speed"), "Game speed");
    // The starting values do not count as an update.
    EXPECT_FALSE(variables.TakeUpdated());
}

TEST(Variables, UndeclaredKeysAnswerEmptyExceptMameNoBuffer)
{
    Variables variables;
    EXPECT_FALSE(variables.HasVariable("anything"));
    EXPECT_EQ(variables.Get("anything"), "");
    EXPECT_EQ(variables.GetDescription("anything"), "");
    // One empty string, unlike a declared key without choices, which gives an empty list.
    EXPECT_EQ(variables.GetChoices("anything"), std::vector<std::string>{""});
    for (const char* name : {"mame_nobuffer", "MAME_NOBUFFER", "Mame_NoBuffer"}) {
        EXPECT_EQ(variables.Get(name), "disabled") << name;
    }
}

TEST(Variables, SetTakesAnyValueForADeclaredKeyAndFailsForOthers)
{
    Variables variables({"speed"}, {"Speed"}, {{"0", "1"}});
    // "turbo" is not among the choices and is accepted all the same.
    variables.Set("SPEED", "turbo");
    EXPECT_EQ(variables.Get("speed"), "turbo");
    EXPECT_TRUE(variables.TakeUpdated());
    EXPECT_FALSE(variables.TakeUpdated());
    // The message is checked too, and it names the key in lower case. FAIL() ends the test if
    // nothing was thrown.
    try {
        variables.Set("Frame_Skip", "1");
        FAIL() << "no error";
    } catch (const Libretro::CoreError& error) {
        EXPECT_STREQ(error.what(), "The variable frame_skip does not exist!");
    }
    EXPECT_FALSE(variables.HasVariable("frame_skip"));
    // The failed Set() neither added the key nor raised the flag.
    EXPECT_FALSE(variables.TakeUpdated());
}

TEST(Variables, DeclarationsSplitIntoDescriptionAndChoices)
{
    struct Case {
        std::string value;
        std::string description;
        std::vector<std::string> choices;
        std::string current;
    };
    // The first semicolon ends the description and a second one ends the choices, so "more text"
    // is dropped. An empty first choice is kept and becomes the value.
    const Case cases[] = {
        {"Speed; 0|1|2", "Speed", {"0", "1", "2"}, "0"},
        {"Sound; on|off; more text", "Sound", {"on", "off"}, "on"},
        {"Single; only", "Single", {"only"}, "only"},
        {"Empty choice; |x", "Empty choice", {"", "x"}, ""},
        // Malformed: no separator, so no choices and an empty value.
        {"No choices at all", "No choices at all", {}, ""},
    };
    for (const Case& c : cases) {
        Variables variables = Variables::FromDeclarations({{"key", c.value}});
        EXPECT_EQ(variables.GetDescription("key"), c.description) << c.value;
        EXPECT_EQ(variables.GetChoices("key"), c.choices) << c.value;
        EXPECT_EQ(variables.Get("key"), c.current) << c.value;
    }
}

TEST(Variables, AKeyRepeatedInAnotherCaseKeepsTheFirstDeclaration)
{
    Variables variables = Variables::FromDeclarations({{"Speed", "First; a|b"}, {"SPEED", "Second; c|d"}});
    // Keys that differ only in case count as one; the later description and choices are ignored.
    EXPECT_EQ(variables.GetValidVariables().size(), 1u);
    EXPECT_EQ(variables.GetDescription("speed"), "First");
    EXPECT_EQ(variables.Get("speed"), "a");
}

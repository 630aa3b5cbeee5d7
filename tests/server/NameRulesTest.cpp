/*
 * Checks which player, room and ROM names are accepted and in what form. A name comes back trimmed
 * where its kind allows that, or as nullopt when refused. The cases sit on both sides of each
 * length limit and include text that is not complete UTF-8.
 */
#include "server/NameRules.h"

#include <gtest/gtest.h>

using KestrelServer::NameRules;

TEST(NameRules, PlayerNamesAreTrimmedAndHold3To12CharactersWithoutControls)
{
    struct Case {
        const char* text;
        // The name as it should come back after trimming, or nullopt if it must be refused.
        std::optional<std::string> accepted;
    };
    // Length is counted in UTF-16 units after trimming, not in bytes: six emoji of two units each
    // and one letter make 13, one too many.
    const Case cases[] = {
        {"Ann", "Ann"},
        {"  Ann  ", "Ann"},
        {"\t\n Ann\r", "Ann"},
        {"\xC2\xA0" "Ann" "\xE3\x80\x80", "Ann"}, // no-break and ideographic spaces trim too
        {"A n", "A n"},
        {"Al", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"Twelve chars", "Twelve chars"},
        {"Thirteen char", std::nullopt},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9"}, // three letters, six bytes
        {"\xF0\x9F\x98\x80" "A", "\xF0\x9F\x98\x80" "A"},        // two UTF-16 units and one
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "A",
            std::nullopt},                                       // 13 units
        {"An\x01n", std::nullopt},
        {"An\x7Fn", std::nullopt},
        {"An\xC2\x9Bn", std::nullopt}, // C1 control
        {"An\tn", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NameRules::PlayerName(c.text), c.accepted);
    }
}

TEST(NameRules, RoomAndRomNames)
{
    EXPECT_EQ(NameRules::RoomName(" Metal Slug "), "Metal Slug");
    EXPECT_EQ(NameRules::RoomName(std::string(128, 'x')), std::string(128, 'x'));
    EXPECT_EQ(NameRules::RoomName(std::string(129, 'x')), std::nullopt);
    EXPECT_EQ(NameRules::RoomName(""), std::nullopt);
    EXPECT_EQ(NameRules::RomName("mslug"), "mslug");
    // Spaces around a ROM name are not trimmed as in the other names; they make it invalid.
    EXPECT_EQ(NameRules::RomName(" mslug"), std::nullopt);
    EXPECT_EQ(NameRules::RomName("m slug"), std::nullopt);
    EXPECT_EQ(NameRules::RomName(std::string(33, 'x')), std::nullopt);
}

TEST(NameRules, TextCutShortInsideACharacterIsSafe)
{
    // The incomplete character at the end is neither read past nor removed.
    EXPECT_EQ(NameRules::PlayerName("Ann\xE3\x80"), "Ann\xE3\x80");
    EXPECT_EQ(NameRules::PlayerName("\xF0"), std::nullopt);
}

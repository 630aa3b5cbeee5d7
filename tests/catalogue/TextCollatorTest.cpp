#include "engine/desktop/TextCollator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(TextCollator, SortsLettersBeforeCaseAsPeopleRead)
{
    std::vector<std::string> titles = {"Zzyzzyxx", "bang!", "Bang!", "alpine Ski", "Alien Syndrome", "1942", "'96 Flag Rally"};
    std::sort(titles.begin(), titles.end(), Oak::TextCollator());
    // Byte order would put every capital before every small letter.
    EXPECT_EQ(titles, (std::vector<std::string>{"'96 Flag Rally", "1942", "Alien Syndrome", "alpine Ski", "bang!", "Bang!", "Zzyzzyxx"}));
}

TEST(TextCollator, ComparesBothWaysAndKeepsDifferentTextsApart)
{
    Oak::TextCollator collator;
    EXPECT_LT(collator.Compare("alpha", "Beta"), 0);
    EXPECT_GT(collator.Compare("Beta", "alpha"), 0);
    EXPECT_EQ(collator.Compare("Same", "Same"), 0);
    EXPECT_FALSE(collator("Same", "Same"));

    // U+0000 is ignored by the collation, so only the byte order tells these apart.
    const std::string withNul("a\0b", 3);
    ASSERT_EQ(collator.Compare(withNul, "ab"), 0);
    EXPECT_NE(collator(withNul, "ab"), collator("ab", withNul));
}

TEST(TextCollator, OrdersInvalidUtf8WithoutFailing)
{
    Oak::TextCollator collator;
    const std::string broken = "\xff\xfe tail";
    EXPECT_NE(collator(broken, "tail"), collator("tail", broken));
}

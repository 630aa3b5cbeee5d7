#include "server/IdCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using KestrelServer::IdCounter;

constexpr std::int32_t MAX_ID = std::numeric_limits<std::int32_t>::max();

TEST(IdCounter, CountsUpWithoutAskingUntilItWraps)
{
    IdCounter counter;
    int asked = 0;
    auto inUse = [&asked](std::int32_t) {
        ++asked;
        return true;
    };
    EXPECT_EQ(counter.Next(inUse), 1);
    EXPECT_EQ(counter.Next(inUse), 2);
    EXPECT_EQ(asked, 0);
}

TEST(IdCounter, AfterTheLargestStartsAtOnePassingOverThoseInUse)
{
    IdCounter counter(MAX_ID - 1);
    std::set<std::int32_t> used = {MAX_ID - 1, 1, 2, 4};
    auto inUse = [&used](std::int32_t id) { return used.contains(id); };
    // MAX_ID - 1 was handed out before the wrap: only after it does the counter ask.
    EXPECT_EQ(counter.Next(inUse), MAX_ID - 1);
    EXPECT_EQ(counter.Next(inUse), MAX_ID);
    EXPECT_EQ(counter.Next(inUse), 3);
    EXPECT_EQ(counter.Next(inUse), 5);
    used.erase(1);
    // Round again: 1 is free now, everything on the way to it is not.
    IdCounter nearEnd(MAX_ID);
    EXPECT_EQ(nearEnd.Next(inUse), MAX_ID);
    EXPECT_EQ(nearEnd.Next(inUse), 1);
}

TEST(IdCounter, NeverHandsOutZeroOrANegative)
{
    for (std::int32_t first : {std::numeric_limits<std::int32_t>::min(), -1, 0}) {
        IdCounter counter(first);
        EXPECT_EQ(counter.Next([](std::int32_t) { return false; }), 1) << first;
    }
}

#include "server/InputTimeline.h"

#include <gtest/gtest.h>

using Kestrel::InputData;
using KestrelServer::InputTimeline;

TEST(InputTimeline, KeepsChangesOnlyInStepOrderAsClientsDo)
{
    InputTimeline timeline(100);
    EXPECT_FALSE(timeline.Record({5, 0, 0}));     // a released slot is released already
    EXPECT_TRUE(timeline.Record({10, 0, 1}));
    EXPECT_FALSE(timeline.Record({12, 0, 1}));    // no change
    EXPECT_TRUE(timeline.Record({20, 0, 2}));
    EXPECT_TRUE(timeline.Record({15, 0, 3}));     // late, between two records
    EXPECT_TRUE(timeline.Record({20, 0, 4}));     // a corrected word
    EXPECT_FALSE(timeline.Record({20, 0, 4}));
    EXPECT_FALSE(timeline.Record({3, 0, 0}));     // older than every record, and released as before it
    EXPECT_TRUE(timeline.Record({3, 0, 9}));      // older than every record of the slot: overtaken on its way
    EXPECT_FALSE(timeline.Record({1, 4, 9}));     // no such slot
    EXPECT_TRUE(timeline.Record({7, 2, 8}));
    EXPECT_EQ(timeline.From(0), (std::vector<InputData>{{3, 0, 9}, {10, 0, 1}, {15, 0, 3}, {20, 0, 4}, {7, 2, 8}}));
    EXPECT_EQ(timeline.Size(), 5u);
    EXPECT_EQ(timeline.NewestInput(0), 4);
    EXPECT_EQ(timeline.NewestStep(0), 20);
    EXPECT_EQ(timeline.NewestInput(1), 0);
    EXPECT_EQ(timeline.NewestStep(1), -1);
}

TEST(InputTimeline, FromAStepGivesEachSlotsWordThereAndEverythingAfter)
{
    InputTimeline timeline(100);
    for (InputData record : {InputData{10, 0, 1}, {20, 0, 2}, {30, 0, 3}, {5, 1, 8}, {25, 1, 9}}) {
        timeline.Record(record);
    }
    EXPECT_EQ(timeline.From(25), (std::vector<InputData>{{20, 0, 2}, {30, 0, 3}, {5, 1, 8}, {25, 1, 9}}));
    EXPECT_EQ(timeline.From(31), (std::vector<InputData>{{30, 0, 3}, {25, 1, 9}}));
    EXPECT_EQ(timeline.From(-1), timeline.From(0));
    EXPECT_EQ(timeline.From(0).size(), 5u);
}

TEST(InputTimeline, BeyondItsLimitTheOldestGoButEachSlotKeepsItsNewest)
{
    InputTimeline timeline(4);
    timeline.Record({1, 1, 7});
    for (int step = 2; step < 10; ++step) {
        timeline.Record({step, 0, std::uint16_t(step)});
    }
    EXPECT_TRUE(timeline.IsTrimmed());
    EXPECT_EQ(timeline.From(0), (std::vector<InputData>{{7, 0, 7}, {8, 0, 8}, {9, 0, 9}, {1, 1, 7}}));
    // Slot 0's word before step 7 went with its records; slot 1 lost nothing.
    for (auto [step, exact] : {std::pair{0, false}, {6, false}, {7, true}, {100, true}}) {
        EXPECT_EQ(timeline.IsExactFrom(step), exact) << step;
    }
    EXPECT_TRUE(InputTimeline(4).IsExactFrom(0));
}

/*
 * Feeds records of step, slot and word into a timeline and reads them back per slot. Records may
 * arrive in a different order from their steps, and the first word recorded for a slot's step
 * stands. Reads fill the gaps between records with the last word before them. A limit on the size
 * makes old records go, after which the timeline tells from which step its answers are still
 * exact.
 */
#include "server/InputTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using Kestrel::InputData;
using KestrelServer::InputTimeline;

TEST(InputTimeline, KeepsEveryRecordInStepOrderAndTheFirstWordOfAStep)
{
    InputTimeline timeline(100);
    EXPECT_TRUE(timeline.Record({10, 0, 1}));
    EXPECT_TRUE(timeline.Record({12, 0, 1}));     // the same word again: a record may still come between
    EXPECT_TRUE(timeline.Record({20, 0, 2}));
    EXPECT_TRUE(timeline.Record({15, 0, 3}));     // late, between two records
    EXPECT_FALSE(timeline.Record({20, 0, 4}));    // another word for a step: the first stands
    EXPECT_FALSE(timeline.Record({20, 0, 2}));
    EXPECT_TRUE(timeline.Record({3, 0, 0}));      // older than every record of the slot: overtaken on its way
    EXPECT_TRUE(timeline.Record({1, 0, 9}));
    EXPECT_FALSE(timeline.Record({1, 4, 9}));     // no such slot
    EXPECT_TRUE(timeline.Record({7, 2, 8}));
    EXPECT_EQ(timeline.From(0), (std::vector<InputData>{{1, 0, 9}, {3, 0, 0}, {10, 0, 1}, {12, 0, 1}, {15, 0, 3}, {20, 0, 2},
                                                        {7, 2, 8}}));
    EXPECT_EQ(timeline.Size(), 7u);
    EXPECT_EQ(timeline.NewestInput(0), 2);
    EXPECT_EQ(timeline.NewestStep(0), 20);
    EXPECT_EQ(timeline.NewestInput(1), 0);
    // A slot without records answers -1, which is below step 0, so a real step 0 stays
    // distinguishable.
    EXPECT_EQ(timeline.NewestStep(1), -1);
    // Step 2 has no record and takes 9 from step 1; step 99 takes 2 from step 20. Before the first
    // record the word is 0.
    for (auto [step, word, recorded] : {std::tuple{0, 0, false}, {1, 9, true}, {2, 9, false}, {5, 0, false}, {20, 2, true},
                                        {99, 2, false}}) {
        EXPECT_EQ(timeline.WordAt(0, step), word) << step;
        EXPECT_EQ(timeline.RecordedAt(0, step).has_value(), recorded) << step;
    }
    EXPECT_EQ(timeline.WordAt(4, 10), 0) << "no such slot";
}

TEST(InputTimeline, RecordsGiveTheSameWordsInWhateverOrderTheyArrive)
{
    // One player's changes, the last a release the server gave it.
    std::vector<InputData> records = {{3, 0, 5}, {5, 0, 0}, {8, 0, 6}, {10, 0, 5}, {12, 0, 0}};
    std::vector<InputData> sorted = records;
    // Starting from sorted records, next_permutation runs through all 120 orders and reports false
    // once it is back at the sorted one.
    do {
        InputTimeline timeline(100);
        for (const InputData& record : records) {
            timeline.Record(record);
        }
        ASSERT_EQ(timeline.From(0), sorted) << "first record " << records[0].step;
    } while (std::ranges::next_permutation(records, {}, &InputData::step).found);
}

TEST(InputTimeline, FromAStepGivesEachSlotsWordThereAndEverythingAfter)
{
    InputTimeline timeline(100);
    for (InputData record : {InputData{10, 0, 1}, {20, 0, 2}, {30, 0, 3}, {5, 1, 8}, {25, 1, 9}}) {
        timeline.Record(record);
    }
    // The last record strictly before the step comes along for each slot: 20 for slot 0, and 5 for
    // slot 1 although that slot has a record at 25 itself.
    EXPECT_EQ(timeline.From(25), (std::vector<InputData>{{20, 0, 2}, {30, 0, 3}, {5, 1, 8}, {25, 1, 9}}));
    EXPECT_EQ(timeline.From(31), (std::vector<InputData>{{30, 0, 3}, {25, 1, 9}}));
    EXPECT_EQ(timeline.From(-1), timeline.From(0));
    EXPECT_EQ(timeline.From(0).size(), 5u);
}

TEST(InputTimeline, BeyondItsLimitTheOldestGoButEachSlotKeepsItsNewest)
{
    InputTimeline timeline(4);
    timeline.Record({1, 1, 7});
    // Nine records meet a limit of four. Step 1 is the oldest of all but stays, being the newest
    // of slot 1, which leaves room for 7, 8 and 9.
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

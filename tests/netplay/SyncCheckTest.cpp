// The state checksum and the rules for when settled steps are hashed and what a
// reported difference does.
#include "netplay/StateHash.h"
#include "netplay/SyncCheck.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Passes the length along with the pointer, so the text needs no terminator and isn't copied.
std::uint32_t HashOf(std::string_view text)
{
    return Kestrel::StateHash::Of({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Times here are 64-bit counts of ten million ticks to the second, or 100 ns a tick.
constexpr std::int64_t SECOND = 10'000'000;

} // namespace

TEST(StateHash, IsMurmurHash3OfTheBytesWhateverTheirLengthModuloFour)
{
    // The lengths 0, 1, 2, 3, 4 and 43 cover each remainder modulo four, with and without whole
    // blocks before the tail.
    const std::pair<std::string_view, std::uint32_t> KNOWN[] = {
        {"", 0x00000000},     {"a", 0x3c2569b2},    {"ab", 0x9bbfd75f},
        {"abc", 0xb3dd93fa},  {"abcd", 0x43ed676a}, {"The quick brown fox jumps over the lazy dog", 0x2e4ff723},
    };
    for (auto [text, hash] : KNOWN) {
        EXPECT_EQ(HashOf(text), hash) << '"' << text << '"';
    }
}

TEST(SyncCheck, TheNewestSettledMultipleOfSixtyIsDueOnceAndOlderOnesMissedAreSkipped)
{
    SyncCheck check;
    // With latency 6, steps below current - 51 are settled.
    struct Case {
        std::int32_t current;
        std::optional<std::int32_t> due;
    };
    // The cases share one checker, so their order matters. At 112 the steps below 61 are settled,
    // which makes 60 due once; at 400 the limit is 349, so 300 is due and 120 to 240 are skipped.
    // Going back to 390 brings nothing new.
    const Case CASES[] = {{50, {}}, {52, 0}, {53, {}}, {111, {}}, {112, 60}, {112, {}}, {400, 300}, {390, {}}, {472, 420}};
    for (const Case& test : CASES) {
        EXPECT_EQ(check.DueStep(test.current, 6), test.due) << "at step " << test.current;
    }
}

TEST(SyncCheck, ADifferenceIsRepairedTwiceWithinAMinuteAndTheThirdGivesUp)
{
    using Action = SyncCheck::Action;
    SyncCheck check;
    check.DueStep(112, 6);
    EXPECT_EQ(check.HashFailed(60, 0, 0), Action::Repair);
    EXPECT_EQ(check.HashFailed(120, 0, 0), Action::Ignore) << "while repairing";
    check.Repaired();
    EXPECT_EQ(check.HashFailed(60, 0, SECOND), Action::Ignore) << "a verdict on a step hashed before the repair";
    check.DueStep(172, 6);
    EXPECT_EQ(check.HashFailed(120, 0, 20 * SECOND), Action::Repair);
    check.Repaired();
    check.DueStep(232, 6);
    // The repairs at 0 and 20 seconds are both less than a minute old. Giving up is not counted as
    // a repair.
    EXPECT_EQ(check.HashFailed(180, 0, 59 * SECOND), Action::GiveUp);
    EXPECT_EQ(check.Repairs(), 2);

    SyncCheck spaced;
    for (int i = 1; i <= 4; ++i) {
        spaced.DueStep(52 + 60 * i, 6);
        // Failures come 31 seconds apart, so two rounds back is already 62 seconds ago and at most
        // one earlier repair falls within the minute.
        EXPECT_EQ(spaced.HashFailed(60 * i, 0, 31 * SECOND * i), Action::Repair) << "repairs more than a minute apart never add up";
        spaced.Repaired();
    }
}

TEST(SyncCheck, AVerdictOnAHashThatAReplayHasSincePutRightIsIgnored)
{
    SyncCheck check;
    check.DueStep(112, 6);
    check.HashSent(60, 5);
    check.Corrected(60, 9);
    EXPECT_EQ(check.HashFailed(60, 9, 0), SyncCheck::Action::Ignore) << "the state is the room's now";
    // A hash of 7 differs from the corrected 9, so the difference still stands and needs a repair.
    EXPECT_EQ(check.HashFailed(60, 7, 0), SyncCheck::Action::Repair);
}

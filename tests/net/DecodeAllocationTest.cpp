/*
 * Measures the heap use of message decoding through a counting allocator. Small fixed messages
 * must allocate nothing, false counts must be refused before any allocation, and messages of
 * nearly 16 MiB must stay under a peak limit. One test uses long texts to show that the counter
 * does notice allocations, without which the zeros would prove little.
 */
#include "net/AnyMessage.h"
#include "tests/net/Bytes.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

using namespace Kestrel;
using KestrelTest::AllocationsOf;
using KestrelTest::Hex;

TEST(DecodeAllocation, DecodingInputSyncAndHeartBeatReplyAllocatesNothing)
{
    // Encoding allocates, so it is done before the counted sections.
    auto input = InputSync{{}, InputData{1234, 2, 0x0F0F}}.Encode();
    auto reply = HeartBeatReply{{}, 638000000000000000, 17000000000000000}.Encode();
    bool decoded = false;

    EXPECT_EQ(AllocationsOf([&] { decoded = InputSync::FromBytes(input).has_value(); }), 0);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(AllocationsOf([&] { decoded = HeartBeatReply::FromBytes(reply).has_value(); }), 0);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(AllocationsOf([&] { decoded = DecodeMessage(input).has_value(); }), 0);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(AllocationsOf([&] { decoded = DecodeMessage(reply).has_value(); }), 0);
    EXPECT_TRUE(decoded);
}

TEST(DecodeAllocation, TheCounterSeesTheAllocationsOfMessagesWithLongTexts)
{
    // Both texts exceed the short-string buffer, so the rom name, the slot list and the name list
    // each need heap memory.
    auto bytes = JoinRoomSuccess{{}, 1, 2, "a rom name longer than any short string", 0, 0, {1},
        {"a player name too long to be short"}, 0, 0}.Encode();
    bool decoded = false;
    EXPECT_GE(AllocationsOf([&] { decoded = JoinRoomSuccess::FromBytes(bytes).has_value(); }), 3);
    EXPECT_TRUE(decoded);
}

TEST(DecodeAllocation, CountsAndLengthsThatClaimMoreThanTheMessageFailBeforeAllocating)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Integers are little-endian: FFFFFF7F reads as 0x7FFFFFFF, or 2147483647, with only a few
    // bytes behind it at most.
    const Case cases[] = {
        {"restore data of 2^31 - 1 bytes", Hex("0F 01000000 FFFFFF7F 00")},
        {"2^31 - 1 player slots", Hex("0B 01000000 02000000 0300 616263 00 0000000000000000 FFFFFF7F")},
        {"2^31 - 1 player names", Hex("0B 01000000 02000000 0300 616263 00 0000000000000000 00000000 FFFFFF7F 0000")},
        {"2^31 - 1 input records", Hex("14 FFFFFF7F 000000000000")},
        {"a room name of 65535 bytes", Hex("07 FFFF 616263")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true, so the check for false also proves that the decoder ran and returned.
        bool decoded = true;
        EXPECT_EQ(AllocationsOf([&] { decoded = DecodeMessage(c.bytes).has_value(); }), 0);
        EXPECT_FALSE(decoded);
    }
}

namespace {

constexpr std::size_t HOSTILE_SIZE = 16 * 1024 * 1024;

// `head`, then `element` repeated to fill HOSTILE_SIZE bytes, then `tail`; when `count`
// is given, the int before the elements claims exactly how many there are.
std::vector<std::uint8_t> Filled(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& element,
    const std::vector<std::uint8_t>& tail = {}, bool count = true)
{
    // Four bytes are set aside for the count even when it is not written, and the division rounds
    // down, so the result never exceeds HOSTILE_SIZE. For the player names, (16777216 - 27 - 4 -
    // 8) / 2 gives 8388588 elements and a message of 16777215 bytes.
    std::size_t elements = (HOSTILE_SIZE - head.size() - 4 - tail.size()) / element.size();
    if (count) {
        for (int shift = 0; shift < 32; shift += 8) {
            // The cast keeps the lowest eight bits, so the count is written low byte first.
            head.push_back(std::uint8_t(elements >> shift));
        }
    }
    head.reserve(HOSTILE_SIZE);
    for (std::size_t i = 0; i < elements; ++i) {
        head.insert(head.end(), element.begin(), element.end());
    }
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

TEST(DecodeAllocation, A16MiBMessageFromAHostileServerCostsAtMostOneAndAHalfTimesItsSize)
{
    RoomDefinition room;
    room.roomName = "r";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool decodes;
    };
    const Case cases[] = {
        // Over 8 million empty names: a string each would cost 32 bytes for 2 on the wire.
        {"player names", Filled(Hex("0B 01000000 02000000 0300 616263 00 0000000000000000 00000000"), Hex("0000"),
                             Hex("00000000 00000000")),
            false},
        {"player slots", Filled(Hex("17 01000000"), Hex("FFFFFFFF"), Hex("00000000")), false},
        // Input records are what launch data is made of: all of them are kept.
        {"input records", Filled(Hex("14"), Hex("010000 00 0100"), Hex("00000000 00000000 00000000 00000000")), true},
        // One room definition after another: only as many as a server keeps.
        {"rooms", Filled({}, room.Encode(), {}, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.bytes.size(), HOSTILE_SIZE);
        bool decoded = false;
        // Peak memory is measured instead of the number of allocations, as many small ones may be
        // harmless while a single large one is not.
        long long peak = KestrelTest::PeakBytesOf([&] { decoded = DecodeMessage(c.bytes).has_value(); });
        EXPECT_EQ(decoded, c.decodes);
        // The limit is 25165824 bytes, taken from HOSTILE_SIZE and not from the slightly shorter
        // message.
        EXPECT_LE(peak, (long long)(HOSTILE_SIZE * 3 / 2));
        std::printf("%s: %lld bytes at most while decoding %zu\n", c.what, peak, c.bytes.size());
    }
}

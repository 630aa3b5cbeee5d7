/*
 * Counts the heap allocations made while messages are decoded. Input and heartbeat replies must
 * decode without any, both through their own FromBytes and through DecodeMessage. A message with
 * long texts shows that the counter does notice allocations, and forged counts must be refused
 * before memory is reserved for them.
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
    // Encoded outside the counted calls, so that only decoding is measured.
    auto input = InputSync{{}, InputData{1234, 2, 0x0F0F}}.Encode();
    auto reply = HeartBeatReply{{}, 638000000000000000, 17000000000000000}.Encode();
    bool decoded = false;

    EXPECT_EQ(AllocationsOf([&] { decoded = InputSync::FromBytes(input).has_value(); }), 0);
    // Needed beside the count, because a decode that gave up early would also allocate nothing.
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
    auto bytes = JoinRoomSuccess{{}, 1, 2, "a rom name longer than any short string", 0, 0, {1},
        {"a player name too long to be short"}, 0, 0}.Encode();
    bool decoded = false;
    // A lower bound, as the exact number depends on the standard library.
    EXPECT_GE(AllocationsOf([&] { decoded = JoinRoomSuccess::FromBytes(bytes).has_value(); }), 3);
    EXPECT_TRUE(decoded);
}

TEST(DecodeAllocation, CountsAndLengthsThatClaimMoreThanTheMessageFailBeforeAllocating)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Counts are little-endian: FFFFFF7F is 0x7FFFFFFF, or 2,147,483,647, while only a few bytes
    // follow it.
    const Case cases[] = {
        {"restore data of 2^31 - 1 bytes", Hex("0F 01000000 FFFFFF7F 00")},
        {"2^31 - 1 player slots", Hex("0B 01000000 02000000 0300 616263 00 0000000000000000 FFFFFF7F")},
        {"2^31 - 1 player names", Hex("0B 01000000 02000000 0300 616263 00 0000000000000000 00000000 FFFFFF7F 0000")},
        {"2^31 - 1 input records", Hex("14 FFFFFF7F 000000000000")},
        {"a room name of 65535 bytes", Hex("07 FFFF 616263")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true, so that the check below passes only if the decode ran and failed.
        bool decoded = true;
        EXPECT_EQ(AllocationsOf([&] { decoded = DecodeMessage(c.bytes).has_value(); }), 0);
        EXPECT_FALSE(decoded);
    }
}

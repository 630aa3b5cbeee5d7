/*
 * Fixes the wire format of integers, strings, arrays and InputData records by comparing encoders
 * and decoders with bytes written out by hand. Both sides take a buffer and an offset and return
 * the offset just past the value. When the bytes do not hold a whole value, a decoder must return
 * 0 and keep its output as it was. When the buffer is too small, an encoder must throw and leave
 * the buffer as it was.
 */
#include "net/Decoder.h"
#include "net/Encoder.h"
#include "tests/net/Bytes.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace Kestrel;
using KestrelTest::Bytes;
using KestrelTest::Concat;
using KestrelTest::Hex;

namespace {

// Encodes `value` with `encode` into a buffer of exactly `size` bytes.
template <class Value, class Encode>
std::vector<std::uint8_t> Encoded(const Value& value, Encode encode, std::size_t size)
{
    // The exact size catches both kinds of error: an encoder that needs more has no room, and one
    // that writes less returns an offset below `size`.
    std::vector<std::uint8_t> buffer(size);
    EXPECT_EQ(encode(value, 0, buffer), int(size));
    return buffer;
}

} // namespace

// The value -2 shows the sign bits, and values with distinct bytes show the order: 0x12345678 must
// put 78 first. The rows that are not long fit std::int32_t, so the cast below loses nothing.
TEST(WireIntegers, AreLittleEndianTwosComplementBothWays)
{
    struct Case {
        std::int64_t value;
        bool isLong;
        const char* hex;
    };
    const Case cases[] = {
        {-2, false, "FE FF FF FF"},
        {0x12345678, false, "78 56 34 12"},
        {std::numeric_limits<std::int32_t>::min(), false, "00 00 00 80"},
        {std::numeric_limits<std::int32_t>::max(), false, "FF FF FF 7F"},
        {-2, true, "FE FF FF FF FF FF FF FF"},
        {0x0102030405060708, true, "08 07 06 05 04 03 02 01"},
        {std::numeric_limits<std::int64_t>::min(), true, "00 00 00 00 00 00 00 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        auto expected = Hex(c.hex);
        if (c.isLong) {
            EXPECT_EQ(Encoded(c.value, &Encoder::Long, 8), expected);
            std::int64_t decoded = 0;
            EXPECT_EQ(Decoder::Long(expected, 0, decoded), 8);
            EXPECT_EQ(decoded, c.value);
        } else {
            EXPECT_EQ(Encoded(std::int32_t(c.value), &Encoder::Int, 4), expected);
            std::int32_t decoded = 0;
            EXPECT_EQ(Decoder::Int(expected, 0, decoded), 4);
            EXPECT_EQ(decoded, c.value);
        }
    }
}

// The Int at offset 1 fills bytes 1 to 4 and returns 5, so the last two bytes must stay zero.
// Reading the byte at 6 returns 7, the size of the buffer, which is a valid end and not a failure.
TEST(WireIntegers, ReadAndWriteAtTheOffsetAndReturnTheOffsetPastThem)
{
    std::vector<std::uint8_t> buffer(7);
    EXPECT_EQ(Encoder::Byte(0xAB, 0, buffer), 1);
    EXPECT_EQ(Encoder::Int(-2, 1, buffer), 5);
    EXPECT_EQ(buffer, Hex("AB FE FF FF FF 00 00"));

    std::int32_t value = 0;
    EXPECT_EQ(Decoder::Int(buffer, 1, value), 5);
    EXPECT_EQ(value, -2);
    std::uint8_t byte = 0;
    EXPECT_EQ(Decoder::Byte(buffer, 6, byte), 7);
}

TEST(WireStrings, CarryTheirUtf8ByteCountInTwoBytes)
{
    struct Case {
        std::string text;
        const char* hex;
    };
    const Case cases[] = {
        {"Kestrl", "06 00 4B 65 73 74 72 6C"},
        {"\xC3\xA9", "02 00 C3 A9"}, // one character, two bytes
        {"", "00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        auto expected = Hex(c.hex);
        EXPECT_EQ(Encoded(std::string_view(c.text), &Encoder::String, expected.size()), expected);
        // Starts with text in it so that the empty string case shows decoding replaces the old
        // value.
        std::string decoded = "old";
        EXPECT_EQ(Decoder::String(expected, 0, decoded), int(expected.size()));
        EXPECT_EQ(decoded, c.text);
    }
}

TEST(WireStrings, OfTheLongestLengthRoundTripAndLongerOnesAreRefused)
{
    std::string longest(Encoder::MAX_STRING_BYTES, 'x');
    auto bytes = Encoded(std::string_view(longest), &Encoder::String, 2 + longest.size());
    // The prefix FF FF is 255 + 255 * 256 = 65535, the largest count two bytes can hold.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    std::string decoded;
    EXPECT_EQ(Decoder::String(bytes, 0, decoded), int(bytes.size()));
    EXPECT_EQ(decoded, longest);

    std::string tooLong(Encoder::MAX_STRING_BYTES + 1, 'x');
    // The buffer has room for the text and its prefix, so only the length limit can cause the
    // throw. Cut to two bytes, a count of 65536 would read back as 0.
    std::vector<std::uint8_t> buffer(tooLong.size() + 2);
    EXPECT_THROW(Encoder::String(tooLong, 0, buffer), std::length_error);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), 0));
}

TEST(WireStrings, InvalidUtf8DecodesWithReplacementCharacters)
{
    const std::string REPLACEMENT = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> raw;
        std::string text;
    };
    // The number of replacements matters too. FF gives one. C0 and AF are each invalid alone, so
    // they give two. E2 82 is a valid start that ends early, so both bytes share one. After ED the
    // next byte may not be A0, so the three bytes are replaced one by one.
    const Case cases[] = {
        {"a lone byte that cannot start a sequence", Hex("41 FF 42"), "A" + REPLACEMENT + "B"},
        {"an overlong form", Hex("C0 AF"), REPLACEMENT + REPLACEMENT},
        {"a sequence cut short by the end", Hex("41 E2 82"), "A" + REPLACEMENT},
        {"an encoded surrogate", Hex("ED A0 80"), REPLACEMENT + REPLACEMENT + REPLACEMENT},
        {"valid multi-byte text", Hex("E2 82 AC F0 9F 98 80"), "\xE2\x82\xAC\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The high byte of the length is fixed at 0, so a raw case must stay under 256 bytes.
        std::vector<std::uint8_t> message = {std::uint8_t(c.raw.size()), 0};
        message = Concat(message, c.raw);
        std::string decoded;
        // The offset counts raw bytes, not decoded ones: C0 AF returns 2 + 2 = 4 although its text
        // is six bytes long.
        EXPECT_EQ(Decoder::String(message, 0, decoded), int(message.size()));
        EXPECT_EQ(decoded, c.text);
    }
}

// The four-byte count is of elements, not bytes. The two strings take 4 + (2 + 2) + (2 + 0) = 10
// bytes, since each one carries its own length.
TEST(WireArrays, CarryACountThenTheirElements)
{
    const std::int32_t ints[] = {1, -1};
    EXPECT_EQ(Encoded(std::span<const std::int32_t>(ints), &Encoder::IntArray, 12), Hex("02000000 01000000 FFFFFFFF"));
    const std::int64_t longs[] = {-2};
    EXPECT_EQ(Encoded(std::span<const std::int64_t>(longs), &Encoder::LongArray, 12), Hex("01000000 FEFFFFFFFFFFFFFF"));
    const std::string strings[] = {"ab", ""};
    EXPECT_EQ(Encoded(std::span<const std::string>(strings), &Encoder::StringArray, 10), Hex("02000000 0200 6162 0000"));
    const std::uint8_t bytes[] = {9, 8, 7};
    EXPECT_EQ(Encoded(std::span<const std::uint8_t>(bytes), &Encoder::ByteArray, 7), Hex("03000000 090807"));

    std::vector<std::int32_t> decodedInts;
    EXPECT_EQ(Decoder::IntArray(Hex("02000000 01000000 FFFFFFFF"), 0, decodedInts), 12);
    EXPECT_EQ(decodedInts, std::vector<std::int32_t>({1, -1}));
    std::vector<std::int64_t> decodedLongs;
    EXPECT_EQ(Decoder::LongArray(Hex("01000000 FEFFFFFFFFFFFFFF"), 0, decodedLongs), 12);
    EXPECT_EQ(decodedLongs, std::vector<std::int64_t>({-2}));
    std::vector<std::string> decodedStrings;
    EXPECT_EQ(Decoder::StringArray(Hex("02000000 0200 6162 0000"), 0, decodedStrings), 10);
    EXPECT_EQ(decodedStrings, std::vector<std::string>({"ab", ""}));
    std::vector<std::uint8_t> decodedBytes;
    // The extra 55 lies past the three counted bytes, so it must stay unread and the result is 7,
    // not 8.
    EXPECT_EQ(Decoder::ByteArray(Hex("03000000 090807 55"), 0, decodedBytes), 7);
    EXPECT_EQ(decodedBytes, std::vector<std::uint8_t>({9, 8, 7}));
}

TEST(WireArrays, WithNoElementsAreFourZeroBytesAndDecodeEmpty)
{
    EXPECT_EQ(Encoded(std::span<const std::int32_t>(), &Encoder::IntArray, 4), Hex("00000000"));
    // Old elements are there to show that decoding replaces the contents and does not append.
    std::vector<std::int32_t> decoded = {5, 6};
    EXPECT_EQ(Decoder::IntArray(Hex("00000000"), 0, decoded), 4);
    EXPECT_TRUE(decoded.empty());
}

TEST(WireInputData, CarriesTheLow24BitsOfTheStepThenSlotThenInput)
{
    // 70000 is 0x011170, so the step goes out as 70 11 01, then the slot as 01, then the input
    // 0x0103 as 03 01.
    InputData record{70000, 1, 0x0103};
    EXPECT_EQ(Encoded(record, &Encoder::InputData, 6), Hex("70 11 01 01 03 01"));
    InputData decoded{};
    EXPECT_EQ(Decoder::InputData(Hex("70 11 01 01 03 01"), 0, decoded), 6);
    EXPECT_EQ(decoded, record);
    // In memory the step starts at bit 0, the slot at bit 32 and the input at bit 40, which leaves
    // the step 32 bits here against 24 on the wire.
    EXPECT_EQ(decoded.rawData(), 0x0103'01'00011170u);

    struct Case {
        std::int32_t sent;
        std::int32_t received;
    };
    // Steps come back modulo 16777216 and not negative: -1 becomes 16777215, and 16777216 + 5
    // becomes 5. A receiver cannot tell apart two steps that differ by 16777216.
    const Case steps[] = {{-1, 16777215}, {16777215, 16777215}, {16777216, 0}, {16777216 + 5, 5}, {-16777216, 0}};
    for (const Case& c : steps) {
        SCOPED_TRACE(c.sent);
        InputData round{};
        EXPECT_EQ(Decoder::InputData(Encoded(InputData{c.sent, 3, 0xFFFF}, &Encoder::InputData, 6), 0, round), 6);
        EXPECT_EQ(round, (InputData{c.received, 3, 0xFFFF}));
        EXPECT_EQ(round.rawData() >> 56, 0u);
    }
}

TEST(WireInputData, ArraysCarryACountThenSixBytesPerRecord)
{
    const InputData records[] = {{1, 0, 2}, {0x030201, 7, 0xBEEF}};
    auto bytes = Encoded(std::span<const InputData>(records), &Encoder::InputDataArray, 16);
    EXPECT_EQ(bytes, Hex("02000000 010000 00 0200 010203 07 EFBE"));
    std::vector<InputData> decoded;
    EXPECT_EQ(Decoder::InputDataArray(bytes, 0, decoded), 16);
    EXPECT_EQ(decoded, std::vector<InputData>(std::begin(records), std::end(records)));
}

TEST(WireDecoding, FailsWithoutTouchingTheOutputWhenTheBytesDoNotHoldTheValue)
{
    // The eight bytes under the negative offset are enough for each value read below, so only the
    // offset can make them fail. With the largest offset, adding a size in int would overflow, so
    // a bounds check has to avoid that sum.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int offset;
    };
    // Every case is read as each primitive; none of them holds a whole value.
    const Case cases[] = {
        {"no bytes", {}, 0},
        {"a negative offset", Hex("0000000000000000"), -1},
        {"an offset past the end", Hex("00"), 2},
        {"the largest offset", Hex("00"), std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t byte = 42;
        std::int32_t value = 42;
        std::string text = "kept";
        std::vector<std::int32_t> ints = {42};
        InputData record{42, 4, 2};
        EXPECT_FALSE(Decoder::Byte(c.bytes, c.offset, byte));
        EXPECT_FALSE(Decoder::Int(c.bytes, c.offset, value));
        EXPECT_FALSE(Decoder::String(c.bytes, c.offset, text));
        EXPECT_FALSE(Decoder::IntArray(c.bytes, c.offset, ints));
        EXPECT_FALSE(Decoder::InputData(c.bytes, c.offset, record));
        EXPECT_EQ(byte, 42);
        EXPECT_EQ(value, 42);
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(ints, std::vector<std::int32_t>({42}));
        EXPECT_EQ(record, (InputData{42, 4, 2}));
    }
}

TEST(WireDecoding, RefusesCountsAndLengthsThatClaimMoreThanTheBytesLeft)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case strings[] = {
        {"a length one past the bytes", Hex("0300 6162")},
        {"the largest length", Hex("FFFF 6162")},
        {"half a length", Hex("01")},
    };
    for (const Case& c : strings) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_FALSE(Decoder::String(c.bytes, 0, text));
    }

    // Each row must fail for all five element types, even single bytes, which is why the count of
    // two is followed by just one byte. FFFFFF7F is 2147483647, and that times an element size of
    // four no longer fits 32 bits.
    const Case counts[] = {
        {"a negative count", Hex("FFFFFFFF 01020304")},
        {"the most negative count", Hex("00000080")},
        {"one element more than the bytes hold", Hex("02000000 01")},
        {"the largest count", Hex("FFFFFF7F 00000000")},
        {"three bytes of a count", Hex("010000")},
    };
    for (const Case& c : counts) {
        SCOPED_TRACE(c.what);
        std::vector<std::int32_t> ints;
        std::vector<std::int64_t> longs;
        std::vector<std::string> strings;
        std::vector<std::uint8_t> bytes;
        std::vector<InputData> records;
        EXPECT_FALSE(Decoder::IntArray(c.bytes, 0, ints));
        EXPECT_FALSE(Decoder::LongArray(c.bytes, 0, longs));
        EXPECT_FALSE(Decoder::StringArray(c.bytes, 0, strings));
        EXPECT_FALSE(Decoder::ByteArray(c.bytes, 0, bytes));
        EXPECT_FALSE(Decoder::InputDataArray(c.bytes, 0, records));
    }

    // Eight bytes after a count of two hold two ints but not two longs.
    auto eight = Hex("02000000 0102030405060708");
    std::vector<std::int32_t> ints;
    std::vector<std::int64_t> longs;
    EXPECT_EQ(Decoder::IntArray(eight, 0, ints), 12);
    EXPECT_FALSE(Decoder::LongArray(eight, 0, longs));
}

TEST(WireDecoding, AStringArrayWithAStringCutShortFailsAsAWhole)
{
    std::vector<std::string> strings = {"kept"};
    // The first string is whole, but the second claims five bytes and has two. Storing strings as
    // they are read would replace the kept one before the failure is found.
    EXPECT_FALSE(Decoder::StringArray(Hex("02000000 0100 61 0500 6162"), 0, strings));
    EXPECT_EQ(strings, std::vector<std::string>({"kept"}));
}

TEST(WireEncoding, AWritePastTheEndOfTheBufferThrowsAndWritesNothing)
{
    // Five bytes are one too few for three of the calls: Int at 2 ends at 6, the string needs 2 +
    // 4, and InputData needs 6.
    std::vector<std::uint8_t> buffer(5);
    EXPECT_THROW(Encoder::Int(1, 2, buffer), std::out_of_range);
    EXPECT_THROW(Encoder::Long(1, 0, buffer), std::out_of_range);
    EXPECT_THROW(Encoder::Byte(1, -1, buffer), std::out_of_range);
    EXPECT_THROW(Encoder::String("abcd", 0, buffer), std::out_of_range);
    const std::int32_t two[] = {1, 2};
    EXPECT_THROW(Encoder::IntArray(two, 0, buffer), std::out_of_range);
    EXPECT_THROW(Encoder::InputData(InputData{}, 0, buffer), std::out_of_range);
    // The string's length and the array's count would fit by themselves, so a buffer still all
    // zero shows that the whole size is checked before the first write.
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(5, 0));
}

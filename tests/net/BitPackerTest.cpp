/*
 * Checks BitPacker, which reads binary values front to back, and the pool that hands packers out.
 * A packer starts on its own buffer or is pointed at other bytes with TargetByteBuffer; each
 * getter then returns a value and moves the position, or returns nothing and leaves it. Letting go
 * of a shared instance puts it back in the pool. The pool is shared by the whole process, so tests
 * that count idle packers empty it first.
 */
#include "net/BitPacker.h"
#include "tests/net/Bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Kestrel;
using KestrelTest::Hex;

namespace {

// Takes every idle packer out of the pool, so that the next one handed out is new.
std::vector<BitPacker::SharedInstance> EmptyThePool()
{
    // The caller must hold on to this vector: once it is destroyed, its packers go back and the
    // pool is no longer empty.
    std::vector<BitPacker::SharedInstance> taken;
    while (BitPacker::IdlePackerCount() > 0) {
        taken.push_back(BitPacker::GetSharedInstance());
    }
    return taken;
}

} // namespace

TEST(BitPacker, OnAnEmptyPoolHandsOutANewPackerReadingItsOwnBufferAndTakesItBackOnRecycle)
{
    auto held = EmptyThePool();
    auto packer = BitPacker::GetSharedInstance();
    EXPECT_EQ(BitPacker::IdlePackerCount(), 0u);
    EXPECT_EQ(packer->Position(), 0);
    ASSERT_EQ(packer->SharedBuffer().size(), std::size_t(BitPacker::SHARED_BUFFER_SIZE));

    // It reads its own buffer: what is put there comes back, up to its 2,048 bytes.
    packer->SharedBuffer()[0] = 0x2A;
    packer->SharedBuffer()[BitPacker::SHARED_BUFFER_SIZE - 1] = 0x07;
    EXPECT_EQ(packer->GetByte(), 0x2A);
    // Byte 0 is already read, so this covers the 2,046 untouched zeros between the two markers.
    for (int i = 1; i < BitPacker::SHARED_BUFFER_SIZE - 1; ++i) {
        ASSERT_EQ(packer->GetByte(), 0);
    }
    EXPECT_EQ(packer->GetByte(), 0x07);
    EXPECT_FALSE(packer->GetByte());

    BitPacker* same = packer.get();
    std::vector<std::uint8_t> other = Hex("01 02");
    // Pointed at other data before it is released, so that the checks below show that handing it
    // out again restores both its own buffer and position 0.
    packer->TargetByteBuffer(other, 1, 1);
    // Dropping the only handle is what recycles the packer. After this, the raw pointer serves
    // only to compare addresses.
    packer.reset();
    EXPECT_EQ(BitPacker::IdlePackerCount(), 1u);

    auto again = BitPacker::GetSharedInstance();
    EXPECT_EQ(again.get(), same);
    EXPECT_EQ(again->Position(), 0);
    EXPECT_EQ(again->GetByte(), 0x2A); // its own buffer again, from the start
}

TEST(BitPacker, InitPoolFillsThePoolToAtLeastTheSizeAsked)
{
    auto held = EmptyThePool();
    BitPacker::InitPool(3);
    EXPECT_EQ(BitPacker::IdlePackerCount(), 3u);
    // The size is a minimum: asking for 2 when 3 are idle neither adds nor removes a packer.
    BitPacker::InitPool(2);
    EXPECT_EQ(BitPacker::IdlePackerCount(), 3u);
}

TEST(BitPacker, ReadsEachFormFrontToBackWithFourByteStringLengths)
{
    // Numbers are little-endian, so FEFFFFFF is 0xFFFFFFFE, or -2. The long has only its lowest
    // and highest bits set, which would expose a wrong byte order or a lost upper half.
    auto bytes = Hex("7F"                          // byte
                     "FEFFFFFF"                    // int -2
                     "0100000000000080"            // long
                     "03000000 616263"             // string "abc", 4-byte length
                     "02000000 0A0B"               // byte array
                     "01000000 05000000"           // int array
                     "01000000 FFFFFFFFFFFFFFFF"   // long array
                     "02000000 01000000 78 00000000"); // string array {"x", ""}
    auto packer = BitPacker::GetSharedInstance();
    packer->TargetByteBuffer(bytes, 0, int(bytes.size()));

    EXPECT_EQ(packer->GetByte(), 0x7F);
    EXPECT_EQ(packer->GetInt(), -2);
    EXPECT_EQ(packer->GetLong(), std::int64_t(0x8000000000000001u));
    EXPECT_EQ(packer->GetString(), "abc");
    EXPECT_EQ(packer->GetByteArray(), std::vector<std::uint8_t>({0x0A, 0x0B}));
    EXPECT_EQ(packer->GetIntArray(), std::vector<std::int32_t>({5}));
    EXPECT_EQ(packer->GetLongArray(), std::vector<std::int64_t>({-1}));
    EXPECT_EQ(packer->GetStringArray(), std::vector<std::string>({"x", ""}));
    // All 59 bytes are used up, so no getter read too few or too many.
    EXPECT_EQ(packer->Position(), int(bytes.size()));
    EXPECT_FALSE(packer->GetByte());
}

TEST(BitPacker, StopsAtTheEndOfTheDataGivenAndKeepsItsPositionOnAFailedRead)
{
    auto bytes = Hex("AA 01000000 02000000 FFFF");
    auto packer = BitPacker::GetSharedInstance();
    // The data is bytes 1 to 6 of the buffer. The first int takes 1 to 4; the second would need 5
    // to 8. Position counts from the start of the buffer, not of the data, hence 5.
    packer->TargetByteBuffer(bytes, 1, 6);
    EXPECT_EQ(packer->GetInt(), 1);
    EXPECT_FALSE(packer->GetInt()); // two of its bytes lie beyond the data
    EXPECT_EQ(packer->Position(), 5);
    EXPECT_EQ(packer->GetByte(), 0x02);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int offset;
        int length;
    };
    // Each is read as a string and as a string array.
    const Case cases[] = {
        {"a length longer than the data", Hex("05000000 616263"), 0, 7},
        {"a negative length", Hex("FFFFFFFF 616263"), 0, 7},
        {"data beyond the buffer", Hex("0200"), 0, 1000},
        {"an offset beyond the buffer", Hex("00000000"), 5, 1},
        {"a negative offset", Hex("00000000"), -1, 5},
        {"a negative data length", Hex("00000000"), 0, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A range outside the buffer is not refused here; it is the reads that fail, and Position
        // still gives the offset asked for, even -1.
        packer->TargetByteBuffer(c.bytes, c.offset, c.length);
        // Read first as an array, then as a string from the same place, which works only because a
        // failed read does not move the position.
        EXPECT_FALSE(packer->GetStringArray());
        EXPECT_FALSE(packer->GetString());
        EXPECT_EQ(packer->Position(), c.offset);
    }

    // Three strings need at least twelve bytes after their count.
    auto threeStrings = Hex("03000000 00000000 00000000");
    packer->TargetByteBuffer(threeStrings, 0, 12);
    EXPECT_FALSE(packer->GetStringArray());
}

TEST(BitPacker, SizeOfGivesTheSizeOfEachFormOfThePacker)
{
    EXPECT_EQ(BitPacker::SizeOf(std::uint8_t(1)), 1);
    EXPECT_EQ(BitPacker::SizeOf(std::int32_t(1)), 4);
    EXPECT_EQ(BitPacker::SizeOf(std::int64_t(1)), 8);
    // Arrays take a 4-byte count plus their elements: 4 + 3 * 1, 4 + 3 * 4 and 4 + 3 * 8.
    EXPECT_EQ(BitPacker::SizeOf(std::vector<std::uint8_t>(3)), 7);
    EXPECT_EQ(BitPacker::SizeOf(std::vector<std::int32_t>(3)), 16);
    EXPECT_EQ(BitPacker::SizeOf(std::vector<std::int64_t>(3)), 28);
    // Length is counted in UTF-8 bytes, not letters: three letters, two of them two bytes long,
    // make 5, plus 4 for the length.
    EXPECT_EQ(BitPacker::SizeOf(std::string_view("\xC3\xA9t\xC3\xA9")), 9);
    // 4 for the count, 4 + 2 for "ab" and 4 + 0 for the empty string.
    EXPECT_EQ(BitPacker::SizeOf(std::vector<std::string>({"ab", ""})), 14);
}

TEST(BitPacker, ThePoolServesSeveralThreadsAtOnce)
{
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 2000;
    auto bytes = Hex("2A000000");
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                // Taken and given back in every round, so the threads compete for the pool 16,000
                // times in all.
                auto packer = BitPacker::GetSharedInstance();
                packer->TargetByteBuffer(bytes, 0, 4);
                // A failed read counts as wrong too, since an empty result differs from 42.
                wrong += packer->GetInt() != 42;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

#include "net/AnyMessage.h"
#include "tests/net/Bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of this test binary goes through these, so a test can count them.
namespace {

std::atomic<long> s_allocations = 0;

void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t))
{
    ++s_allocations;
    std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    if (void* memory = std::aligned_alloc(alignment, rounded)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

using namespace Kestrel;
using KestrelTest::Hex;

namespace {

// How many allocations `work` makes.
template <class Work>
long AllocationsOf(Work work)
{
    long before = s_allocations;
    work();
    return s_allocations - before;
}

} // namespace

TEST(DecodeAllocation, DecodingInputSyncAndHeartBeatReplyAllocatesNothing)
{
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
    const Case cases[] = {
        {"restore data of 2^31 - 1 bytes", Hex("0F 01000000 FFFFFF7F 00")},
        {"2^31 - 1 player slots", Hex("0B 01000000 02000000 0300 616263 00 0000000000000000 FFFFFF7F")},
        {"2^31 - 1 player names", Hex("0B 01000000 02000000 0300 616263 00 0000000000000000 00000000 FFFFFF7F 0000")},
        {"2^31 - 1 input records", Hex("14 FFFFFF7F 000000000000")},
        {"a room name of 65535 bytes", Hex("07 FFFF 616263")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool decoded = true;
        EXPECT_EQ(AllocationsOf([&] { decoded = DecodeMessage(c.bytes).has_value(); }), 0);
        EXPECT_FALSE(decoded);
    }
}

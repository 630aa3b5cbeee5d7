/*
 * Checks the pool's reuse of storage, its limits on what it keeps and, in AddressSanitizer builds,
 * that returned arrays cannot be read unnoticed.
 */
#include "net/ByteBufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Kestrel::ByteBufferPool;

namespace {

const std::vector<std::uint8_t> MESSAGE = {0x2a, 1, 2, 3, 4};

} // namespace

TEST(ByteBufferPool, AnArrayGivenBackHoldsTheNextMessageInTheSameStorage)
{
    ByteBufferPool pool;
    std::vector<std::uint8_t> first = pool.Take(MESSAGE);
    EXPECT_EQ(first, MESSAGE);
    const std::uint8_t* storage = first.data();
    pool.GiveBack(std::move(first));
    EXPECT_EQ(pool.Size(), 1u);
    // MESSAGE has only 5 bytes, so finding this longer one at the same address shows that the
    // first Take already reserved room for FIRST_BYTES.
    std::vector<std::uint8_t> longer(ByteBufferPool::FIRST_BYTES, 7);
    std::vector<std::uint8_t> second = pool.Take(longer);
    EXPECT_EQ(second, longer) << "nothing of the earlier message is left";
    EXPECT_EQ(second.data(), storage);
    EXPECT_EQ(pool.Size(), 0u);
}

TEST(ByteBufferPool, KeepsNeitherLargeNorEmptyArraysNorMoreThanItsLimit)
{
    ByteBufferPool pool;
    pool.GiveBack(std::vector<std::uint8_t>(ByteBufferPool::MAX_KEPT_BYTES + 1));
    pool.GiveBack({});
    EXPECT_EQ(pool.Size(), 0u);
    // Returns five arrays more than the limit; the surplus must not raise the count.
    for (std::size_t i = 0; i < ByteBufferPool::MAX_KEPT + 5; ++i) {
        pool.GiveBack(std::vector<std::uint8_t>(MESSAGE));
    }
    EXPECT_EQ(pool.Size(), ByteBufferPool::MAX_KEPT);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ByteBufferPoolDeathTest, ReadingAnArrayAfterItWasGivenBackIsCaught)
{
    // The volatile read cannot be optimised away. The expected report is for poisoned memory, not
    // freed memory, so the pool must still hold the storage.
    EXPECT_DEATH(
        {
            ByteBufferPool pool;
            std::vector<std::uint8_t> message = pool.Take(MESSAGE);
            const volatile std::uint8_t* kept = message.data();
            pool.GiveBack(std::move(message));
            [[maybe_unused]] std::uint8_t read = kept[0];
        },
        "use-after-poison");
}
#endif

/*
 * Checks the token bucket behind the rate limits, and the responder that limits answers for each
 * source address. Times are passed in as arguments, so the tests never sleep and exact moments can
 * be checked.
 */
#include "server/ProbeResponder.h"
#include "server/RateLimiter.h"

#include <gtest/gtest.h>

using KestrelServer::ProbeResponder;
using KestrelServer::RateLimiter;
using Steady = KestrelServer::ServerClock::Steady;
using namespace std::chrono_literals;

TEST(RateLimiter, AllowsABurstAndThenTheRate)
{
    Steady start{};
    // Holds 3 tokens and gains 10 a second, one every 100 ms. At 50 ms there is only half a token,
    // which is not enough.
    RateLimiter limiter(3, 10, start);
    EXPECT_TRUE(limiter.TryTake(start));
    EXPECT_TRUE(limiter.TryTake(start));
    EXPECT_TRUE(limiter.TryTake(start));
    EXPECT_FALSE(limiter.TryTake(start));
    EXPECT_FALSE(limiter.TryTake(start + 50ms));
    EXPECT_TRUE(limiter.TryTake(start + 100ms));
    // The token gained by 100 ms was taken, so at 200 ms the bucket holds one of three.
    EXPECT_FALSE(limiter.IsFull(start + 200ms));
    EXPECT_TRUE(limiter.IsFull(start + 1s));
    // Never more than its capacity, however long it waited.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limiter.TryTake(start + 1h));
    }
    EXPECT_FALSE(limiter.TryTake(start + 1h));
}

TEST(ProbeResponder, EachAddressGetsAFewAnswersASecond)
{
    ProbeResponder responder;
    Steady start = Steady() + 1h;
    int answered = 0;
    for (int i = 0; i < 100; ++i) {
        answered += responder.ShouldAnswer(0x0100007F, start) ? 1 : 0;
    }
    EXPECT_EQ(answered, int(ProbeResponder::BURST));
    // A different address has its own allowance, untouched by the 100 probes before.
    EXPECT_TRUE(responder.ShouldAnswer(0x0200007F, start));
    EXPECT_TRUE(responder.ShouldAnswer(0x0100007F, start + 200ms));
}

TEST(ProbeResponder, RemembersABoundedNumberOfAddresses)
{
    ProbeResponder responder;
    Steady start = Steady() + 1h;
    for (std::uint32_t address = 0; address < ProbeResponder::MAX_SOURCES; ++address) {
        ASSERT_TRUE(responder.ShouldAnswer(address, start));
    }
    // This is the first address the loop did not use. The table is full and no entry has refilled
    // yet, so there is no place for it.
    EXPECT_FALSE(responder.ShouldAnswer(ProbeResponder::MAX_SOURCES, start));
    // Once the others' allowance has refilled, they are forgotten and a new one is answered.
    EXPECT_TRUE(responder.ShouldAnswer(ProbeResponder::MAX_SOURCES, start + 10s));
}

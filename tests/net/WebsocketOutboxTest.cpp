#include "net/WebsocketOutbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Kestrel::WebsocketOutbox;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Taken(WebsocketOutbox& outbox)
{
    const Bytes* next = outbox.Next();
    return next ? *next : Bytes{};
}

} // namespace

TEST(WebsocketOutbox, MessagesComeOutInOrderAndOnlyAnIdleWriterIsWoken)
{
    WebsocketOutbox outbox;
    EXPECT_TRUE(outbox.Add(Bytes{1})) << "nothing is being written";
    EXPECT_FALSE(outbox.Add(Bytes{2, 2})) << "a wake is on its way";
    outbox.Woken();
    EXPECT_EQ(Taken(outbox), Bytes{1});
    EXPECT_FALSE(outbox.Add(Bytes{3})) << "the writer takes more when it is done";
    EXPECT_EQ(Taken(outbox), Bytes{1}) << "stays in place while it is written";
    outbox.Written();
    for (const Bytes& expected : {Bytes{2, 2}, Bytes{3}}) {
        EXPECT_EQ(Taken(outbox), expected);
        outbox.Written();
    }
    EXPECT_EQ(outbox.Next(), nullptr);
    EXPECT_EQ(outbox.Size(), 0u);
    EXPECT_TRUE(outbox.Add(Bytes{4})) << "the writer found nothing more and stopped";
}

TEST(WebsocketOutbox, AWakeThatArrivesAfterTheWriterTookEverythingFindsNothing)
{
    WebsocketOutbox outbox;
    ASSERT_TRUE(outbox.Add(Bytes{1}));
    outbox.Woken();
    ASSERT_EQ(Taken(outbox), Bytes{1});
    outbox.Written();
    ASSERT_EQ(outbox.Next(), nullptr);
    // Added after the writer stopped: a wake is asked for, and the one after it is not.
    EXPECT_TRUE(outbox.Add(Bytes{2}));
    EXPECT_FALSE(outbox.Add(Bytes{3}));
    outbox.Woken();
    EXPECT_EQ(Taken(outbox), Bytes{2});
}

TEST(WebsocketOutbox, ClearDropsWhatWaitsAndTheNextMessageWakesTheWriter)
{
    WebsocketOutbox outbox;
    for (std::uint8_t i = 1; i <= 5; ++i) {
        outbox.Add(Bytes{i});
    }
    outbox.Woken();
    ASSERT_EQ(Taken(outbox), Bytes{1});
    outbox.Written();
    outbox.Clear();
    EXPECT_EQ(outbox.Size(), 0u);
    EXPECT_EQ(outbox.Next(), nullptr);
    EXPECT_TRUE(outbox.Add(Bytes{9}));
    outbox.Woken();
    EXPECT_EQ(Taken(outbox), Bytes{9}) << "nothing older is left";
}

/*
 * Checks the two ways of using EventQueue: with a handler, which runs on the threads that push,
 * and without one, where batches wait to be popped. Each batch carries one message whose
 * connection names the pusher and whose bytes hold a count, so the handler can tell who sent it
 * and whether it came in turn. The threaded tests check that batches are handled one at a time, in
 * each pusher's order, and that a push during a running handler leaves its batch to the thread
 * already handling.
 */
#include "server/EventQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

namespace KestrelServer {
namespace {

// A batch of one message: the pusher's number as its connection, a count as its bytes.
EventBatch MessageBatch(ConnectionId pusher, std::uint32_t count)
{
    std::array<std::uint8_t, 4> bytes{};
    // Stored in the host's byte order, which is enough because CountOf reads it back in the same
    // process.
    std::memcpy(bytes.data(), &count, sizeof count);
    EventBatch batch;
    batch.AddMessage(pusher, bytes, std::chrono::steady_clock::now());
    return batch;
}

std::uint32_t CountOf(const EventBatch& batch)
{
    // Looks at the first event only, so the batch must not be empty.
    std::uint32_t count = 0;
    std::memcpy(&count, batch.BytesOf(batch.Events().front()).data(), sizeof count);
    return count;
}

TEST(EventQueue, HandlesEveryBatchOnceInOrderOneAtATimeWhilePushedFromManyThreads)
{
    constexpr int PUSHERS = 4;
    constexpr std::uint32_t BATCHES = 20000;
    EventQueue queue;
    std::atomic<int> handling{0};
    std::atomic<bool> overlapped{false};
    // Touched only inside the handler, which never runs twice at once.
    std::array<std::uint32_t, PUSHERS> next{};
    bool outOfOrder = false;
    std::uint64_t handled = 0;
    queue.HandleOnPush([&](EventBatch& batch) {
        // fetch_add returns the value from before, so anything but 0 means that another thread is
        // inside the handler too.
        if (handling.fetch_add(1) != 0) {
            overlapped = true;
        }
        ConnectionId pusher = batch.Events().front().connection;
        // The connection doubles as the index into next. If pusher 2 delivers 0, 1 and then 3,
        // next[2] is 2 at the third batch and the flag is set. From then on the right side is no
        // longer evaluated, which does no harm as the flag stays set.
        outOfOrder = outOfOrder || CountOf(batch) != next[pusher]++;
        ++handled;
        handling.fetch_sub(1);
    });
    std::vector<std::thread> pushers;
    for (int pusher = 0; pusher < PUSHERS; ++pusher) {
        // pusher is captured by value, because the loop changes it while the threads run.
        pushers.emplace_back([&queue, pusher] {
            for (std::uint32_t count = 0; count < BATCHES; ++count) {
                queue.Push(MessageBatch(ConnectionId(pusher), count));
            }
        });
    }
    for (std::thread& pusher : pushers) {
        pusher.join();
    }
    // Once every Push has returned, nothing waits unhandled.
    EXPECT_EQ(handled, std::uint64_t(PUSHERS) * BATCHES);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(outOfOrder);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(EventQueue, ABatchPushedWhileAnotherThreadHandlesIsLeftToThatThread)
{
    EventQueue queue;
    std::atomic<bool> firstStarted{false};
    std::atomic<bool> release{false};
    std::vector<std::pair<std::uint32_t, std::thread::id>> handled;
    // The first batch keeps its thread inside the handler until release is set, which gives the
    // main thread time to push the second one.
    queue.HandleOnPush([&](EventBatch& batch) {
        if (CountOf(batch) == 1) {
            firstStarted = true;
            while (!release) {
                std::this_thread::yield();
            }
        }
        handled.emplace_back(CountOf(batch), std::this_thread::get_id());
    });
    std::thread::id firstThread;
    std::thread first([&] {
        firstThread = std::this_thread::get_id();
        queue.Push(MessageBatch(0, 1));
    });
    // Without this wait the second push could come first, and the main thread would handle it
    // itself.
    while (!firstStarted) {
        std::this_thread::yield();
    }
    // Returns at once, neither waiting for the first batch nor handling its own.
    queue.Push(MessageBatch(0, 2));
    // The first thread is still spinning and has not touched the vector, so an entry here could
    // only come from the second push. It is checked after the join, since a failure before it
    // would leave the thread unjoined only if the test returned early.
    bool handledMeanwhile = !handled.empty();
    release = true;
    first.join();
    EXPECT_FALSE(handledMeanwhile);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0], std::make_pair(std::uint32_t(1), firstThread));
    EXPECT_EQ(handled[1], std::make_pair(std::uint32_t(2), firstThread));
}

TEST(EventQueue, WithoutAHandlerKeepsBatchesForPopping)
{
    EventQueue queue;
    queue.Push(MessageBatch(3, 7));
    std::optional<EventBatch> batch = queue.TryPop();
    ASSERT_TRUE(batch);
    EXPECT_EQ(CountOf(*batch), 7u);
}

} // namespace
} // namespace KestrelServer

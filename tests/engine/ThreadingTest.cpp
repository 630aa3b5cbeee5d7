/*
 * Checks the queue that passes items between threads and the pool that runs work items on its own
 * threads. The queue tests cover order, blocking and closing: a closed queue refuses new items but
 * still hands out those it holds. The pool tests count finished items and wait for the pool before
 * they look at the results.
 */
#include "engine/ThreadPool.h"
#include "engine/ThreadSafeQueue.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

using namespace Oak;

TEST(ThreadSafeQueue, ItemsFromSeveralProducersArriveWholeAndInEachProducersOrder)
{
    ThreadSafeQueue<std::pair<int, int>> queue;
    constexpr int PRODUCERS = 4;
    constexpr int ITEMS = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < ITEMS; ++i) {
                queue.Push({p, i});
            }
        });
    }
    // Holds the next number expected from each producer. Items of different producers may mix
    // freely, but those of one must arrive as 0, 1, 2 and so on.
    std::vector<int> next(PRODUCERS, 0);
    for (int received = 0; received < PRODUCERS * ITEMS; ++received) {
        auto item = queue.WaitPop();
        ASSERT_TRUE(item);
        ASSERT_EQ(item->second, next[item->first]++);
    }
    for (auto& producer : producers) {
        producer.join();
    }
    EXPECT_FALSE(queue.TryPop());
}

TEST(ThreadSafeQueue, ClosingWakesAWaiterAndRefusesNewItemsButHandsOutTheRest)
{
    ThreadSafeQueue<int> queue;
    std::thread waiter([&queue] { EXPECT_FALSE(queue.WaitPop()); });
    // Gives the waiter time to block in WaitPop before the close. If it is slower than that, it
    // finds the queue closed and gets the same answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Close();
    waiter.join();

    ThreadSafeQueue<int> held;
    held.Push(1);
    held.Close();
    EXPECT_FALSE(held.Push(2));
    EXPECT_EQ(held.WaitPop(), 1);
    EXPECT_FALSE(held.WaitPop());
}

TEST(ThreadSafeQueue, AQueueThatNeverEmptiesKeepsItsOrderAndItsSize)
{
    ThreadSafeQueue<std::string> queue;
    for (int i = 0; i < 5; ++i) {
        queue.Push(std::to_string(i));
    }
    for (int i = 5; i < 1000; ++i) {
        queue.Push(std::to_string(i));
        // Five items stay behind in each round: with "5" pushed, "0" comes out. The last round
        // takes "994" and leaves "995" to "999".
        ASSERT_EQ(queue.TryPop(), std::to_string(i - 5));
        ASSERT_EQ(queue.Size(), 5u);
    }
    EXPECT_EQ(queue.TakeAll(), (std::deque<std::string>{"995", "996", "997", "998", "999"}));
    EXPECT_FALSE(queue.TryPop());
}

TEST(ThreadSafeQueue, TakeAllEmptiesTheQueueInOrder)
{
    ThreadSafeQueue<int> queue;
    for (int i = 0; i < 3; ++i) {
        queue.Push(i);
    }
    EXPECT_EQ(queue.TakeAll(), (std::deque<int>{0, 1, 2}));
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(ThreadPool, RunsItemsOnItsOwnThreadsAndGoesOnAfterOneThrows)
{
    KestrelTest::LogCapture logs;
    ThreadPool pool(2);
    std::atomic<int> done{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    pool.QueueUserWorkItem([] { throw std::runtime_error("broken item"); });
    for (int i = 0; i < 100; ++i) {
        pool.QueueUserWorkItem([&] {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++done;
        });
    }
    // The items use locals of this test by reference, and the set is read below without the mutex,
    // so they must have finished by here.
    pool.WaitIdle();
    EXPECT_EQ(done, 100);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(logs.Count(LogLevel::Error, "broken item"), 1);
}

TEST(ThreadPool, ShuttingDownRunsWhatIsQueuedAndRefusesMore)
{
    std::atomic<int> done{0};
    // With one thread and items of a millisecond each, there is normally still work queued when
    // Shutdown is called.
    ThreadPool pool(1);
    for (int i = 0; i < 10; ++i) {
        pool.QueueUserWorkItem([&done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++done;
        });
    }
    pool.Shutdown();
    EXPECT_EQ(done, 10);
    EXPECT_FALSE(pool.QueueUserWorkItem([&done] { ++done; }));
    // Must return even though the pool has stopped. The count after it shows that the refused item
    // never ran.
    pool.WaitIdle();
    EXPECT_EQ(done, 10);
}

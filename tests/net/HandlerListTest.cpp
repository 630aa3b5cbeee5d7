/*
 * Pins down the order in which HandlerList calls its handlers, what Detach takes away, and how an
 * argument passed by value is shared out. Handlers write their object's name and the value to a
 * common log, so one comparison shows both which of them ran and in what order. The last test
 * compares data pointers instead, since equal contents cannot tell a copy from a move.
 */
#include "net/HandlerList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    // Used by DetachItself alone; a listener that attaches other handlers may leave it null.
    Kestrel::HandlerList<int>* list = nullptr;

    void First(int value) { log->push_back(name + ".First " + std::to_string(value)); }
    void Second(int value) { log->push_back(name + ".Second " + std::to_string(value)); }
    void DetachItself(int value)
    {
        log->push_back(name + ".DetachItself " + std::to_string(value));
        list->Detach(this, &Listener::DetachItself);
    }
};

} // namespace

TEST(HandlerList, HandlersRunInTheOrderAttachedAndDetachingRemovesTheMostRecentEqualOne)
{
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Listener b{&log, "b"};
    Kestrel::HandlerList<int> list;
    EXPECT_TRUE(list.Empty());
    list.Attach(&a, &Listener::First);
    list.Attach(&b, &Listener::First);
    list.Attach(&a, &Listener::Second);
    list.Attach(&a, &Listener::First);
    list.Attach([&log](int value) { log.push_back("function " + std::to_string(value)); });
    list.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.First 1", "b.First 1", "a.Second 1", "a.First 1", "function 1"}));

    log.clear();
    // a.First stands first and fourth. Taking the fourth leaves a.First, b.First, a.Second; taking
    // the first would have put b.First in front.
    list.Detach(&a, &Listener::First);
    list.Detach(&b, &Listener::Second);
    list.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a.First 2", "b.First 2", "a.Second 2", "function 2"}))
        << "the later a.First went; b.Second was never attached";
}

TEST(HandlerList, AHandlerMayDetachItselfWhileTheListRuns)
{
    std::vector<std::string> log;
    Kestrel::HandlerList<int> list;
    Listener a{&log, "a", &list};
    Listener b{&log, "b"};
    // The handler that detaches itself comes first, so b.First 1 shows that the removal does not
    // make the running Invoke skip the next handler.
    list.Attach(&a, &Listener::DetachItself);
    list.Attach(&b, &Listener::First);
    list.Invoke(1);
    list.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a.DetachItself 1", "b.First 1", "b.First 2"}));
}

TEST(HandlerList, EveryHandlerOfAnArrayGetsItWholeAndTheLastOneGetsTheCallersOwn)
{
    Kestrel::HandlerList<std::vector<int>> list;
    std::vector<std::vector<int>> got;
    std::vector<const int*> storage;
    for (int handler = 0; handler < 2; ++handler) {
        list.Attach([&](std::vector<int> values) {
            // The pointer has to be read before the move below, which hands the buffer to `got`.
            storage.push_back(values.data());
            got.push_back(std::move(values));
        });
    }
    std::vector<int> sent = {1, 2, 3};
    // Taken before Invoke, as the move leaves `sent` without this buffer.
    const int* own = sent.data();
    list.Invoke(std::move(sent));
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{1, 2, 3}, {1, 2, 3}}));
    ASSERT_EQ(storage.size(), 2u);
    EXPECT_NE(storage[0], own) << "the first handler got a copy";
    EXPECT_EQ(storage[1], own) << "the last handler got the array itself, not a copy";
}

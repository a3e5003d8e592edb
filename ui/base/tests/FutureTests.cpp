/*
 * Checks futures through coroutines, callbacks and results that carry an error. Promises are
 * resolved by hand, and the waiting code runs inside resolve(), so each expectation can follow
 * directly without an event loop.
 */
#include "base/Future.h"
#include "base/Result.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tovik;

namespace {

Future<int> addLater(Future<int> a, Future<int> b)
{
    int x = co_await a;
    int y = co_await b;
    co_return x + y;
}

Future<Result<int, std::string>> parse(Future<std::string> text)
{
    std::string value = co_await text;
    if (value.empty())
        co_return Result<int, std::string>::failure("empty");
    co_return std::stoi(value);
}

}

TEST(Future, CoroutineRunsStraightLineAcrossLaterValues)
{
    Promise<int> a;
    Promise<int> b;
    Future<int> sum = addLater(a.future(), b.future());
    EXPECT_FALSE(sum.isReady());
    // The coroutine is still suspended on a, so nobody waits for b yet. When a arrives, b is found
    // ready and the sum 40 + 2 completes inside a.resolve().
    b.resolve(2);
    EXPECT_FALSE(sum.isReady());
    a.resolve(40);
    ASSERT_TRUE(sum.isReady());
    EXPECT_EQ(sum.peek(), 42);
}

TEST(Future, EveryWaiterGetsTheSameOutcomeOnce)
{
    Promise<int> shared;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i)
        shared.future().then([&](int v) { seen.push_back(v); });
    shared.resolve(7);
    shared.resolve(8); // settles only once
    EXPECT_EQ(seen, (std::vector<int> { 7, 7, 7 }));
    // The value is already there, so then() calls back before returning and the fourth entry needs
    // no further resolve().
    shared.future().then([&](int v) { seen.push_back(v); }); // late waiter runs at once
    EXPECT_EQ(seen.size(), 4u);
}

TEST(Future, FailuresTravelAsValues)
{
    Promise<std::string> empty;
    auto failed = parse(empty.future());
    empty.resolve("");
    ASSERT_TRUE(failed.isReady());
    EXPECT_FALSE(failed.peek().ok());
    EXPECT_EQ(failed.peek().error(), "empty");

    // With a ready input the coroutine never suspends and has finished by the time parse()
    // returns.
    auto ok = parse(Future<std::string>::ready("12"));
    ASSERT_TRUE(ok.isReady());
    EXPECT_EQ(ok.peek().value(), 12);
}

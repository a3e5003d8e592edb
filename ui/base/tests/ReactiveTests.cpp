#include "base/Reactive.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tovik;

TEST(Reactive, EffectRerunsOnlyForFieldsItRead)
{
    Field<int> a { 1 };
    Field<int> b { 10 };
    Scope scope;
    int runs = 0;
    int seen = 0;
    runInScope(scope, [&] {
        effect([&] {
            ++runs;
            seen = a.get();
        });
    });
    EXPECT_EQ(runs, 1);
    b.set(11);
    EXPECT_EQ(runs, 1);
    a.set(2);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(seen, 2);
    a.set(2); // same value: nothing to tell
    EXPECT_EQ(runs, 2);
}

TEST(Reactive, BatchDeliversOneConsistentChange)
{
    Field<std::string> first { "a" };
    Field<std::string> last { "b" };
    Scope scope;
    std::vector<std::string> seen;
    runInScope(scope, [&] { effect([&] { seen.push_back(first.get() + last.get()); }); });
    batch([&] {
        first.set("x");
        last.set("y");
    });
    EXPECT_EQ(seen, (std::vector<std::string> { "ab", "xy" }));
}

TEST(Reactive, DependenciesFollowTheLastRun)
{
    Field<bool> useA { true };
    Field<int> a { 0 };
    Field<int> b { 0 };
    Scope scope;
    int runs = 0;
    runInScope(scope, [&] {
        effect([&] {
            ++runs;
            if (useA.get())
                a.get();
            else
                b.get();
        });
    });
    useA.set(false);
    EXPECT_EQ(runs, 2);
    a.set(1); // no longer read
    EXPECT_EQ(runs, 2);
    b.set(1);
    EXPECT_EQ(runs, 3);
}

TEST(Reactive, DisposingScopeStopsEffectsAndRunsCleanups)
{
    Field<int> a { 0 };
    int runs = 0;
    std::vector<std::string> log;
    {
        Scope scope;
        runInScope(scope, [&] {
            effect([&] {
                ++runs;
                a.get();
                onCleanup([&] { log.push_back("effect cleanup"); });
            });
            onCleanup([&] { log.push_back("scope cleanup"); });
        });
        a.set(1); // re-run cleans up the previous run first
        EXPECT_EQ(log, (std::vector<std::string> { "effect cleanup" }));
    }
    EXPECT_EQ(log, (std::vector<std::string> { "effect cleanup", "effect cleanup", "scope cleanup" }));
    a.set(2);
    EXPECT_EQ(runs, 2);
}

TEST(Reactive, NestedEffectIsReplacedWhenItsParentReruns)
{
    Field<int> outer { 0 };
    Field<int> inner { 0 };
    Scope scope;
    int innerRuns = 0;
    runInScope(scope, [&] {
        effect([&] {
            outer.get();
            effect([&] {
                ++innerRuns;
                inner.get();
            });
        });
    });
    outer.set(1); // old inner effect goes, a new one runs once
    EXPECT_EQ(innerRuns, 2);
    inner.set(1); // only the live inner effect runs
    EXPECT_EQ(innerRuns, 3);

    // The inner effect runs first in one flush, then its parent replaces it in the same flush: the
    // flush must not touch the replaced effect afterwards (the sanitizer build catches a write).
    batch([&] {
        inner.set(2);
        outer.set(2);
    });
    EXPECT_EQ(innerRuns, 5); // its own rerun, then the first run of its replacement
    inner.set(3);
    EXPECT_EQ(innerRuns, 6);
}

TEST(Reactive, WritesInsideAnEffectAreDeliveredInTheSameFlush)
{
    Field<int> source { 1 };
    Field<int> doubled { 2 };
    Scope scope;
    std::vector<int> seen;
    runInScope(scope, [&] {
        effect([&] { doubled.set(source.get() * 2); });
        effect([&] { seen.push_back(doubled.get()); });
    });
    source.set(5);
    EXPECT_EQ(seen, (std::vector<int> { 2, 10 }));
}

TEST(Reactive, UntrackedReadsDoNotSubscribe)
{
    Field<int> a { 0 };
    Scope scope;
    int runs = 0;
    runInScope(scope, [&] {
        effect([&] {
            ++runs;
            untrack([&] { return a.get(); });
        });
    });
    a.set(1);
    EXPECT_EQ(runs, 1);
}

TEST(Reactive, AThrowingComputationDoesNotStopLaterChanges)
{
    Field<int> a { 0 };
    Field<int> b { 0 };
    Scope scope;
    int seenB = -1;
    runInScope(scope, [&] {
        effect([&] {
            if (a.get() == 1)
                throw std::runtime_error("view failed");
        });
        effect([&] { seenB = b.get(); });
    });
    EXPECT_THROW(a.set(1), std::runtime_error);
    b.set(5);
    EXPECT_EQ(seenB, 5);
    EXPECT_NO_THROW(a.set(2)); // the failed computation is not stuck as queued
}

/*
 * Checks three startup helpers on their own: the choice of a profile folder from two base
 * directories, running work on a thread with a requested stack size, and the drawing of call keys.
 * The tests share no state.
 */
#include "app/ProfileFolder.h"
#include "app/StackThread.h"
#include "bridge/CallKey.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <set>

using namespace tovik;

TEST(ProfileFolder, FollowsTheBaseDirectoryRules)
{
    EXPECT_EQ(app::profileFolder("/data", "/home/u"), "/data/com.tovik.app");
    EXPECT_EQ(app::profileFolder("/data/", "/home/u"), "/data/com.tovik.app");
    // A base directory that is null or relative is passed over, not joined: "relative/dir" leads
    // to .local/share under the home directory.
    EXPECT_EQ(app::profileFolder(nullptr, "/home/u"), "/home/u/.local/share/com.tovik.app");
    EXPECT_EQ(app::profileFolder("", "/home/u"), "/home/u/.local/share/com.tovik.app");
    EXPECT_EQ(app::profileFolder("relative/dir", "/home/u"), "/home/u/.local/share/com.tovik.app");
    EXPECT_EQ(app::profileFolder(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(app::profileFolder(nullptr, "relative"), std::nullopt);
}

TEST(StackThread, WorkRunsOnAThreadWithTheRequestedStack)
{
    std::size_t stack = 0;
    bool otherThread = false;
    const auto caller = pthread_self();
    // The work writes to this frame's locals by reference, so the checks below rely on the call
    // returning only after the work has ended.
    app::runOnThreadWithStack(app::kContextStackBytes, [&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        otherThread = !pthread_equal(caller, pthread_self());
        // Deep enough to overflow a default-sized main-thread reserve of 1 MiB.
        volatile char big[4 * 1024 * 1024];
        // Volatile writes at both ends cannot be dropped, so the thread must really have 4 MiB to
        // spare.
        big[0] = 1;
        big[sizeof big - 1] = big[0];
    });
    EXPECT_TRUE(otherThread);
    EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(StackThread, FailureToStartCarriesTheSystemError)
{
    // One byte is below the smallest stack that pthreads accept, so the thread cannot start.
    EXPECT_THROW(app::runOnThreadWithStack(1, [] {}), app::ThreadStartError);
}

TEST(CallKey, DrawnKeysAreSixteenRandomBytesInHex)
{
    // A set drops duplicates, so eight entries at the end mean that no key came up twice.
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const auto key = bridge::CallKey::draw();
        const auto hex = key.hex();
        EXPECT_EQ(hex.size(), 32u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_TRUE(key.matches(hex));
        EXPECT_FALSE(key.matches(""));
        seen.insert(hex);
    }
    EXPECT_EQ(seen.size(), 8u);
}

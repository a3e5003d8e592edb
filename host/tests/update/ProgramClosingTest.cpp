// The program's end while update work is in flight. Once transfers are aborted every later one
// fails for the rest of the process, so each case runs in a process of its own (a death test
// that ends with the case's verdict).
#include "LocalHttpServer.h"

#include "update/BackgroundWork.h"
#include "update/HttpGet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

using namespace tovik::update;
using tovik::testing::LocalHttpServer;

namespace {

// An installer whose server sends the first kilobyte and then holds the rest.
struct HeldDownload {
    HeldDownload()
    {
        LocalHttpServer::Response held{200, std::string(64 * 1024, 'b')};
        held.holdAfter = 1000;
        server.answer("/installer", held);
    }

    // With a time limit, so that a transfer that is never stopped still ends, with another error.
    HttpOutcome fetch(std::promise<void>* firstBlock = nullptr)
    {
        return httpGet({server.url("/installer"), {}, std::chrono::minutes(2), std::nullopt},
            [firstBlock](const HttpHead&, std::span<const std::uint8_t>) mutable {
                if (firstBlock)
                    std::exchange(firstBlock, nullptr)->set_value();
                return true;
            });
    }

    std::string closing() const { return "request to " + server.url("/installer") + " failed: the program is closing"; }

    LocalHttpServer server;
};

// Ends the case's process; its failures reach the test that started it through its error output.
[[noreturn]] void endWithVerdict()
{
    const auto& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const auto& part = result.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "", part.line_number(), part.message());
    }
    std::_Exit(result.Failed() ? 1 : 0);
}

}

TEST(ProgramClosingDeathTest, AbortingEndsAHeldTransferAndFailsLaterOnesAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HeldDownload download;
            std::promise<void> firstBlock;
            HttpOutcome held;
            std::thread caller([&] { held = download.fetch(&firstBlock); });
            firstBlock.get_future().wait();
            abortHttpTransfers();
            caller.join();
            EXPECT_EQ(held.transportError, download.closing());
            EXPECT_EQ(held.head.status, 200);

            // The server still holds the first connection: a request that went out would wait.
            EXPECT_EQ(download.fetch().transportError, download.closing());
            EXPECT_EQ(download.server.requests().size(), 1u);
            endWithVerdict();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProgramClosingDeathTest, StoppingBackgroundWorkEndsItsJobsInTransfersAndRunsNoLaterOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HeldDownload download;
            BackgroundWork work;
            std::promise<void> firstBlock;
            auto started = firstBlock.get_future();
            HttpOutcome held;
            bool jobEnded = false;
            work.start([&] {
                held = download.fetch(&firstBlock);
                jobEnded = true;
            });
            started.wait();
            work.stop();
            EXPECT_TRUE(jobEnded);
            EXPECT_EQ(held.transportError, download.closing());

            bool laterJobRan = false;
            work.start([&] { laterJobRan = true; });
            work.stop();
            EXPECT_FALSE(laterJobRan);
            endWithVerdict();
        },
        ::testing::ExitedWithCode(0), "");
}

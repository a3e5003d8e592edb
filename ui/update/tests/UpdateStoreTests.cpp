/*
 * Runs the update store and its client against a fake host, with no interface. Store operations
 * start at once and stop at a host call; the test takes that call from the pending queue, checks
 * its command and resolves it, which lets the operation run on to its next call. Progress travels
 * separately, as numbered messages on the channel whose id the download call carried. The calls
 * must therefore be answered in the order in which the store makes them.
 */
#include "platform/fake/FakePlatform.h"
#include "update/UpdateStore.h"
#include "update/UpdaterClient.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using nlohmann::json;

// An answer as the host gives it for a found update; the null date is accepted and read as no
// date.
json info(const char* version, std::uint32_t rid = 1)
{
    return { { "rid", rid }, { "currentVersion", "0.1.0" }, { "version", version }, { "date", nullptr },
        { "body", "Что нового" }, { "rawJson", { { "version", version } } } };
}

// The host's side: answers the calls in order and plays the download's channel.
class UpdateStoreTest : public ::testing::Test {
protected:
    UpdateStoreTest() { fake.hostBridge.isPresent = true; }

    std::shared_ptr<FakeHostBridge::Call> nextCall(const char* command)
    {
        // An EXPECT does not stop the function, so the check is repeated before `front`, which
        // must not be called on an empty queue.
        EXPECT_FALSE(fake.hostBridge.pending.empty()) << "no pending call, expected " << command;
        if (fake.hostBridge.pending.empty())
            return nullptr;
        // Taken off the queue before it is answered, so the call that the answer sets off is the
        // next one in front.
        auto call = fake.hostBridge.pending.front();
        fake.hostBridge.pending.pop_front();
        EXPECT_EQ(call->command, command);
        return call;
    }
    void answer(const char* command, FakeHostBridge::Outcome outcome) { nextCall(command)->reply.resolve(std::move(outcome)); }

    // Runs install up to the pending download; answers the channel id it was given.
    std::uint32_t startDownload(UpdateStore& store, const char* version = "0.2.0")
    {
        store.install();
        EXPECT_EQ(store.stage.peek(), UpdateStage::Downloading);
        answer("check_for_update", info(version, 7));
        // Kept unanswered in the fixture, so a test can send progress first and decide later how
        // the download ends.
        download = nextCall("download_and_install_update");
        // The handle from the check's answer has to come back in the download call; 7 differs from
        // the default of `info`, so a fixed 1 would be noticed.
        EXPECT_EQ(download->arguments["rid"], 7);
        return download->arguments["onEvent"]["__channel"].get<std::uint32_t>();
    }

    void send(std::uint32_t channel, std::uint32_t index, json event) { fake.hostBridge.sendOnChannel(channel, index, std::move(event)); }

    FakePlatform fake;
    std::shared_ptr<FakeHostBridge::Call> download;
};

TEST_F(UpdateStoreTest, WithoutTheHostNothingChanges)
{
    fake.hostBridge.isPresent = false;
    UpdateStore store;
    store.check();
    // Both operations return at their guard, so neither a call nor a passing stage is left behind.
    store.install();
    EXPECT_TRUE(fake.hostBridge.calls.empty());
    EXPECT_EQ(store.stage.peek(), UpdateStage::Idle);
    EXPECT_EQ(store.version.peek(), std::nullopt);
    EXPECT_EQ(store.progress.peek(), 0);
}

TEST_F(UpdateStoreTest, CheckOffersOrGoesIdleAndKeepsTheLastVersion)
{
    UpdateStore store;
    store.check();
    EXPECT_EQ(store.stage.peek(), UpdateStage::Checking);
    // A check without options still sends an object, here an empty one.
    EXPECT_EQ(fake.hostBridge.pending.front()->arguments, json::object());
    answer("check_for_update", info("0.2.0"));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Available);
    EXPECT_EQ(store.version.peek(), "0.2.0");
    EXPECT_EQ(store.notes.peek(), "Что нового");

    // This check finds nothing: the stage falls back to Idle, but the version of the earlier offer
    // stays, since only a successful find writes it.
    store.check();
    answer("check_for_update", json(nullptr));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Idle);
    EXPECT_EQ(store.version.peek(), "0.2.0");

    store.check();
    answer("check_for_update", FakeHostBridge::Outcome::failure("no valid update manifest could be fetched"));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Idle);
    // The store never closes the update it found.
    for (const auto& call : fake.hostBridge.calls)
        EXPECT_NE(call->command, "close_resource");
}

TEST_F(UpdateStoreTest, ProgressRoundsHalvesUpThenFinishedReadiesAndRelaunches)
{
    UpdateStore store;
    const auto channel = startDownload(store);
    send(channel, 0, { { "event", "Started" }, { "data", { { "contentLength", 1000 } } } });
    std::vector<int> seen;
    // The index is the count of blocks seen plus one, because Started took 0. The sums 333, 666
    // and 1000 of 1000 give 33.3, 66.6 and 100 percent, rounded to 33, 67 and 100.
    for (const int block : { 333, 333, 334 }) {
        send(channel, static_cast<std::uint32_t>(seen.size() + 1), { { "event", "Progress" }, { "data", { { "chunkLength", block } } } });
        seen.push_back(store.progress.peek());
    }
    EXPECT_EQ(seen, (std::vector<int> { 33, 67, 100 }));
    // Finished carries no data. It takes index 4 after the three blocks, and the end of the
    // channel follows as 5.
    send(channel, 4, { { "event", "Finished" } });
    fake.hostBridge.endChannel(channel, 5);
    EXPECT_EQ(store.progress.peek(), 100);
    EXPECT_EQ(store.stage.peek(), UpdateStage::Ready);
    EXPECT_EQ(fake.hostBridge.openChannelCount(), 0u);

    // Only this answer resumes `install`, which then asks for the restart. That call is left
    // unanswered, so the stage remains Ready.
    download->reply.resolve(json(nullptr));
    nextCall("restart_app");
    EXPECT_EQ(store.stage.peek(), UpdateStage::Ready);
    EXPECT_EQ(store.version.peek(), std::nullopt) << "the fresh check of install does not set the version";
}

TEST_F(UpdateStoreTest, ProgressFollowsTheChannelOrderAndIsNotCapped)
{
    // With the halves added: (1 × 200 + 200) / 400 = 1, while the next line gives (200 + 201) /
    // 402 = 0.
    EXPECT_EQ(progressPercent(1, 200), 1);   // 0.5 rounds up
    EXPECT_EQ(progressPercent(1, 201), 0);
    EXPECT_EQ(progressPercent(2, 3), 67);
    EXPECT_EQ(progressPercent(1500, 1000), 150);

    UpdateStore store;
    const auto channel = startDownload(store);
    // Index 1 arrives before 0: it waits.
    send(channel, 1, { { "event", "Progress" }, { "data", { { "chunkLength", 150 } } } });
    EXPECT_EQ(store.progress.peek(), 0);
    // The missing message releases the waiting one: the total becomes 100 first, then 150 bytes
    // are counted, giving 150. In the other order the block would have met a total of 0 and left
    // progress at 0.
    send(channel, 0, { { "event", "Started" }, { "data", { { "contentLength", 100 } } } });
    EXPECT_EQ(store.progress.peek(), 150);
}

TEST_F(UpdateStoreTest, WithoutALengthProgressWaitsForFinished)
{
    UpdateStore store;
    const auto channel = startDownload(store);
    send(channel, 0, { { "event", "Started" }, { "data", { { "contentLength", nullptr } } } });
    send(channel, 1, { { "event", "Progress" }, { "data", { { "chunkLength", 4096 } } } });
    // The 4096 bytes are counted, but with no total there is no percentage to show.
    EXPECT_EQ(store.progress.peek(), 0);
    send(channel, 2, { { "event", "Finished" } });
    EXPECT_EQ(store.progress.peek(), 100);
}

TEST_F(UpdateStoreTest, EveryFailureOfTheInstallPathEndsFailed)
{
    UpdateStore store;
    // The signature is checked after "Finished": the bar reaches 100, then the failure.
    auto channel = startDownload(store);
    // Finished alone sets 100 and Ready; the refused call afterwards overrides the stage but
    // leaves the progress.
    send(channel, 0, { { "event", "Finished" } });
    download->reply.resolve(FakeHostBridge::Outcome::failure("the update's signature is not valid"));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Failed);
    EXPECT_EQ(store.progress.peek(), 100);

    // "Повторить" starts over; a failing fresh check fails too.
    store.install();
    // The 100 of the failed attempt is cleared before the fresh check has been answered.
    EXPECT_EQ(store.progress.peek(), 0);
    answer("check_for_update", FakeHostBridge::Outcome::failure("offline"));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Failed);

    // A relaunch the host refuses.
    channel = startDownload(store);
    // No Finished is sent here: the flow goes on to the restart by the call's answer, not by the
    // channel's messages.
    download->reply.resolve(json(nullptr));
    answer("restart_app", FakeHostBridge::Outcome::failure("could not start"));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Failed);
}

TEST_F(UpdateStoreTest, InstallWhenNothingIsOfferedNowGoesIdleAndIgnoresASecondStart)
{
    UpdateStore store;
    store.install();
    EXPECT_EQ(store.stage.peek(), UpdateStage::Downloading);
    // The first call has set Downloading before waiting for its check, so the guard already holds
    // although no download has begun.
    store.install();
    EXPECT_EQ(fake.hostBridge.pending.size(), 1u) << "a second install while downloading sends nothing";
    answer("check_for_update", json(nullptr));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Idle);

    // A periodic check during a download moves the stage; "Finished" still readies it.
    const auto channel = startDownload(store);
    store.check();
    answer("check_for_update", info("0.3.0"));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Available);
    // The check has replaced Downloading with Available, yet the channel's handler is still alive
    // and sets Ready without looking at the current stage.
    send(channel, 0, { { "event", "Finished" } });
    EXPECT_EQ(store.stage.peek(), UpdateStage::Ready);
}

TEST_F(UpdateStoreTest, ClientSendsLowerCaseHeaderNames)
{
    UpdateCheckOptions options;
    options.headers = { { "X-Channel", "beta" }, { "Accept", "application/json" } };
    checkForUpdate(options);
    // Only the names change case; the values and the order of the pairs stay as given.
    EXPECT_EQ(fake.hostBridge.pending.front()->arguments["headers"], json::array({ json::array({ "x-channel", "beta" }), json::array({ "accept", "application/json" }) }));
}

}
}

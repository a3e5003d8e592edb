/*
 * Checks the step between live events and the stores: events are gathered as they come and applied
 * when the page draws a frame, which a test triggers with doc.paint(). Presence and typing keep
 * the latest value per user, while messages stay in order and are applied in chunks until the
 * frame's time is used up. Effects watching the stores count the changes, and a fake clock makes
 * drawing cost time. The intake and both stores are shared by the whole process, so the fixture
 * empties them after each test.
 */
#include "shell/RealtimeIntake.h"

#include "chat/ChannelStore.h"
#include "dom/MemoryDocument.h"
#include "platform/fake/FakePlatform.h"
#include "social/SocialStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik {
namespace {

// The intake between the fake platform's clock and an in-memory page whose frames the test draws.
class RealtimeIntakeTest : public ::testing::Test {
protected:
    RealtimeIntakeTest()
    {
        // Messages are listed for the open channel, so a channel is opened before any event is
        // sent.
        channelStore().channelId.set("c");
        runInScope(watchers, [&] {
            effect([&] {
                socialStore().presence.get();
                ++presenceChanges;
            });
            effect([&] {
                channelStore().typingUsers.get();
                ++typingChanges;
            });
            effect([&] {
                channelStore().messages.get();
                ++messageChanges;
                // Each change of the list takes the page this long to draw.
                fake.timers.skipAhead(drawMs);
            });
        });
        // An effect runs once when it is made; the counts start from zero after that first run.
        presenceChanges = typingChanges = messageChanges = 0;
    }
    ~RealtimeIntakeTest() override
    {
        // The watchers stop first, so emptying the stores below does not run them again.
        watchers.dispose();
        realtimeIntake().clear();
        channelStore().clear();
        socialStore().clear();
    }

    // Author, text and time follow a fixed pattern, so tests tell messages apart by the number in
    // the id.
    static Message message(int n, const std::string& channel = "c")
    {
        Message m;
        m.id = "m" + std::to_string(n);
        m.channelId = channel;
        m.authorId = "u2";
        m.author = PublicUser { "u2", "boris", "Борис", std::nullopt, std::nullopt };
        m.content = "сообщение " + std::to_string(n);
        m.createdAt = "2026-01-01T09:00:00.000Z";
        return m;
    }
    std::vector<std::string> listedIds() const
    {
        std::vector<std::string> ids;
        for (const Message& m : channelStore().messages.peek())
            ids.push_back(m.id);
        return ids;
    }

    FakePlatform fake;
    dom::MemoryDocument doc;
    Scope watchers;
    std::int64_t drawMs { 0 };
    int presenceChanges { 0 };
    int typingChanges { 0 };
    int messageChanges { 0 };
};

TEST_F(RealtimeIntakeTest, PresenceAndTypingFloodsMakeOneChangeAFrameTheLatestWinning)
{
    // 20,000 events for 50 and 30 users. The last one for u0 is i = 19,950, which is even, so
    // IDLE; the last one for u20 is i = 19,970, which leaves 2 when divided by 3, so true.
    for (int i = 0; i < 20'000; ++i) {
        realtimeIntake().presence("u" + std::to_string(i % 50), i % 2 ? "ONLINE" : "IDLE");
        realtimeIntake().typing("u" + std::to_string(i % 30), i % 3 != 0);
    }
    EXPECT_TRUE(socialStore().presence.peek().empty()) << "nothing changes between frames";
    EXPECT_EQ(presenceChanges + typingChanges, 0);

    doc.paint();
    EXPECT_EQ(presenceChanges, 1);
    EXPECT_EQ(typingChanges, 1);
    ASSERT_EQ(socialStore().presence.peek().size(), 50u);
    EXPECT_EQ(socialStore().presence.peek().at("u49"), "ONLINE"); // last sent by i = 19,999
    EXPECT_EQ(socialStore().presence.peek().at("u0"), "IDLE");
    EXPECT_EQ(channelStore().typingUsers.peek().at("u18"), false); // last sent by i = 19,998
    EXPECT_EQ(channelStore().typingUsers.peek().at("u20"), true);

    // A quiet frame changes nothing; a true flag still expires as it would have.
    doc.paint();
    EXPECT_EQ(presenceChanges + typingChanges, 2);
    // Expiry sets the flag to false and leaves the user's entry in the map.
    fake.timers.advance(typingExpiryMs);
    EXPECT_EQ(channelStore().typingUsers.peek().at("u20"), false);
}

TEST_F(RealtimeIntakeTest, AMessageBurstIsAppliedInSlicesThatYieldInOrderOnceAndComplete)
{
    // With 3 ms a change the clock stands at 3, 6 and 9 ms after the chunks; 6 is still under 8,
    // so a third chunk is begun, and 9 ends the slice.
    drawMs = 3;
    const std::size_t count = 950;
    for (int i = 1; i <= static_cast<int>(count); ++i) {
        realtimeIntake().incoming(message(i));
        if (i == 400)
            realtimeIntake().deleted("m10"); // after it came, before it was applied
        if (i == 500)
            realtimeIntake().incoming(message(20)); // again
    }
    realtimeIntake().incoming(message(1, "other"));
    EXPECT_TRUE(channelStore().messages.peek().empty()) << "nothing is applied as the events come";

    // Three chunks of 3 ms fill a slice's 8 ms: the rest waits for the next frame.
    doc.paint();
    EXPECT_EQ(channelStore().messages.peek().size(), 3 * messageChunk);
    EXPECT_EQ(messageChanges, 3);
    int frames = 1;
    // One less than was sent, because m10 was deleted while waiting. The repeated m20 and the
    // message of another channel add nothing. The limit of 100 frames ends the loop if the list
    // stops growing.
    while (channelStore().messages.peek().size() < count - 1 && frames < 100) {
        doc.paint();
        ++frames;
    }
    EXPECT_EQ(frames, 4);

    std::vector<std::string> expected;
    for (int i = 1; i <= static_cast<int>(count); ++i) {
        if (i != 10)
            expected.push_back("m" + std::to_string(i));
    }
    EXPECT_EQ(listedIds(), expected);
    doc.paint();
    EXPECT_EQ(listedIds(), expected) << "nothing more was waiting";
}

TEST_F(RealtimeIntakeTest, AnUpdateChangesTheListedCopyAfterWhatCameBeforeItAndNeverAddsOne)
{
    Message edited = message(1);
    edited.content = "исправлено";
    realtimeIntake().updated(message(7)); // never listed: not added
    realtimeIntake().incoming(message(1));
    realtimeIntake().incoming(message(2));
    // The edit waits behind m1's arrival. Applied ahead of it, the edit would find no m1 to change
    // and be lost.
    realtimeIntake().updated(edited);
    doc.paint();
    EXPECT_EQ(listedIds(), (std::vector<std::string> { "m1", "m2" }));
    EXPECT_EQ(channelStore().messages.peek()[0].content, "исправлено");
}

TEST_F(RealtimeIntakeTest, WhileNoFrameIsDrawnOnlyWhatTheStoreWouldKeepWaits)
{
    // A page not drawn (a hidden window) takes in a long flood: once drawn, the store's latest.
    for (int i = 1; i <= 30'000; ++i)
        realtimeIntake().incoming(message(i));
    for (int frame = 0; frame < 100 && channelStore().messages.peek().size() < heldMessageLimit; ++frame)
        doc.paint();
    ASSERT_EQ(channelStore().messages.peek().size(), heldMessageLimit);
    // The newest messages are the ones kept: the list ends at m30000 and so starts at 30,000 minus
    // the limit plus 1.
    EXPECT_EQ(channelStore().messages.peek().front().id, "m" + std::to_string(30'000 - heldMessageLimit + 1));
    EXPECT_EQ(channelStore().messages.peek().back().id, "m30000");
}

TEST_F(RealtimeIntakeTest, WhatWaitsWhenThePeriodEndsIsDropped)
{
    realtimeIntake().presence("u2", "ONLINE");
    realtimeIntake().typing("u2", true);
    realtimeIntake().incoming(message(1));
    // Dropping what waits keeps one user's events from being drawn into the next user's period.
    realtimeIntake().clear();
    doc.paint();
    EXPECT_TRUE(socialStore().presence.peek().empty());
    EXPECT_TRUE(channelStore().typingUsers.peek().empty());
    EXPECT_TRUE(channelStore().messages.peek().empty());

    // The next period's events still reach the screen.
    realtimeIntake().presence("u3", "DND");
    doc.paint();
    EXPECT_EQ(socialStore().presence.peek().at("u3"), "DND");
}

}
}

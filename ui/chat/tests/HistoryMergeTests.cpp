#include "chat/HistoryMerge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovik {
namespace {

PublicUser person(const std::string& id)
{
    return PublicUser { id, id, id, std::nullopt, std::nullopt };
}

Message stored(const std::string& id, const std::string& author = "u2", std::optional<std::string> tempId = std::nullopt)
{
    Message m;
    m.id = id;
    m.channelId = "c";
    m.authorId = author;
    m.author = person(author);
    m.content = "text of " + id;
    m.createdAt = "2026-01-01T09:00:00.000Z";
    m.clientTempId = std::move(tempId);
    return m;
}

// This user's (u1) message not confirmed yet.
Message pending(const std::string& tempId, MessageState state = MessageState::Waiting)
{
    Message m = stored("temp:" + tempId, "u1", tempId);
    m.state = state;
    return m;
}

std::vector<Message> list(std::initializer_list<std::string> ids)
{
    std::vector<Message> out;
    for (const std::string& id : ids)
        out.push_back(stored(id));
    return out;
}

std::vector<std::string> idsOf(const std::vector<Message>& messages)
{
    std::vector<std::string> out;
    for (const Message& m : messages)
        out.push_back(m.id);
    return out;
}

CatchUpSnapshot split(const std::vector<Message>& listed, const std::string& at)
{
    CatchUpSnapshot snapshot;
    bool before = true;
    for (const Message& m : listed) {
        if (before)
            snapshot.older.insert(m.id);
        else if (!m.state)
            snapshot.rechecked.insert(m.id);
        if (m.id == at)
            before = false;
    }
    return snapshot;
}

TEST(MergeCaughtUp, PagesFollowWhatIsHeldInTheServicesOrderEachMessageOnce)
{
    std::vector<Message> listed = list({ "m1", "m2", "m3" });
    CatchUpSnapshot snapshot = split(listed, "m2");
    // The page reads m3 again, then what was missed.
    std::vector<Message> page = list({ "m3", "m4", "m5" });
    page[0].content = "edited meanwhile";
    std::vector<Message> merged = mergeCaughtUp(listed, snapshot, page, true);
    EXPECT_EQ(idsOf(merged), (std::vector<std::string> { "m1", "m2", "m3", "m4", "m5" }));
    EXPECT_EQ(merged[2].content, "edited meanwhile") << "the page's record";

    // Merging the same pages again changes nothing.
    EXPECT_EQ(mergeCaughtUp(merged, snapshot, page, true), merged);
    // A page that repeats itself lists each message once.
    std::vector<Message> doubled = list({ "m3", "m4", "m4", "m5", "m3" });
    EXPECT_EQ(idsOf(mergeCaughtUp(listed, snapshot, doubled, true)), idsOf(merged));
}

TEST(MergeCaughtUp, AMessageReadAgainButNotFoundAnyMoreWasDeletedOnceThePagesAreComplete)
{
    std::vector<Message> listed = list({ "m1", "m2", "m3", "m4" });
    CatchUpSnapshot snapshot = split(listed, "m1");
    // m3 is gone. After one full page of one, later pages might still hold m3 and m4: they stay
    // (after the pages) for now.
    EXPECT_EQ(idsOf(mergeCaughtUp(listed, snapshot, list({ "m2" }), false)), (std::vector<std::string> { "m1", "m2", "m3", "m4" }));
    // Three read, as many as were read again: m3 would be among them.
    EXPECT_EQ(idsOf(mergeCaughtUp(listed, snapshot, list({ "m2", "m4", "m5" }), false)), (std::vector<std::string> { "m1", "m2", "m4", "m5" }));
    // Or the pages are complete.
    EXPECT_EQ(idsOf(mergeCaughtUp(listed, snapshot, list({ "m2", "m4" }), true)), (std::vector<std::string> { "m1", "m2", "m4" }));
    // The message read on from is kept as it was whatever the pages hold.
    EXPECT_EQ(idsOf(mergeCaughtUp(listed, snapshot, {}, true)), (std::vector<std::string> { "m1" }));
}

TEST(MergeCaughtUp, OwnUnconfirmedMessagesStayLastUnlessAPageHoldsTheirStoredCopy)
{
    std::vector<Message> listed = list({ "m1", "m2" });
    listed.push_back(pending("t1"));
    listed.push_back(pending("t2", MessageState::Sending));
    CatchUpSnapshot snapshot = split(listed, "m2");
    // Others wrote meanwhile, and t1 was stored between (its acknowledgement lost): it takes its
    // place there, confirmed, keeping its clientTempId; t2 is not stored yet and stays last.
    std::vector<Message> page = list({ "m3" });
    page.push_back(stored("m4", "u1", "t1"));
    page.push_back(stored("m5"));
    std::vector<Message> merged = mergeCaughtUp(listed, snapshot, page, true);
    EXPECT_EQ(idsOf(merged), (std::vector<std::string> { "m1", "m2", "m3", "m4", "m5", "temp:t2" }));
    EXPECT_EQ(merged[3].clientTempId, "t1");
    EXPECT_EQ(merged[3].state, std::nullopt);
    EXPECT_EQ(merged[5].state, MessageState::Sending);

    // The same clientTempId from somebody else is not this user's message.
    std::vector<Message> foreign = { stored("x1", "u2", "t2") };
    merged = mergeCaughtUp(listed, snapshot, foreign, true);
    EXPECT_EQ(idsOf(merged), (std::vector<std::string> { "m1", "m2", "x1", "temp:t1", "temp:t2" }));
}

TEST(MergeCaughtUp, LiveArrivalsDuringTheReadStayAfterThePagesOnceEach)
{
    std::vector<Message> atRequest = list({ "m1", "m2" });
    CatchUpSnapshot snapshot = split(atRequest, "m1");
    // While the read was on its way, m4 (already in the page) and m9 (newer) arrived live.
    std::vector<Message> listed = list({ "m1", "m2", "m4", "m9" });
    std::vector<Message> page = list({ "m2", "m3", "m4" });
    EXPECT_EQ(idsOf(mergeCaughtUp(listed, snapshot, page, true)), (std::vector<std::string> { "m1", "m2", "m3", "m4", "m9" }));
}

TEST(MergeCaughtUp, AfreshWithNothingOlderKeptTheLatestTakeThePlaceOfEveryConfirmedOne)
{
    // What the list held is not what the service holds any more (the message read on from is gone):
    // the latest page takes over; only what is not confirmed yet stays, after it.
    std::vector<Message> listed = list({ "m1", "m2", "m3" });
    listed.push_back(pending("t1"));
    CatchUpSnapshot snapshot;
    snapshot.rechecked = { "m1", "m2", "m3" };
    EXPECT_EQ(idsOf(mergeCaughtUp(listed, snapshot, list({ "m3", "m7", "m8" }), true)),
        (std::vector<std::string> { "m3", "m7", "m8", "temp:t1" }));
}

TEST(MergeHistory, TheHistoryThenWhatWasListedMeanwhileUnlessItHoldsIt)
{
    std::vector<Message> listed = { pending("t1"), stored("m9") };
    std::vector<Message> history = list({ "m1" });
    history.push_back(stored("m2", "u1", "t1"));
    history[0].state = MessageState::Failed; // only this program sets states
    std::vector<Message> merged = mergeHistory(history, listed);
    EXPECT_EQ(idsOf(merged), (std::vector<std::string> { "m1", "m2", "m9" }));
    EXPECT_EQ(merged[0].state, std::nullopt);
    EXPECT_TRUE(sameMessage(stored("a", "u1", "t"), stored("b", "u1", "t")));
    EXPECT_FALSE(sameMessage(stored("a", "u1", "t"), stored("b", "u2", "t")));
}

}
}

/*
 * Tests the chat store without any view: a test calls the store or feeds it a service event,
 * answers the fake HTTP requests oldest first and reads the list back. An edit shows once the
 * service has stored it, whereas a deletion or a reaction shows at once and is undone if refused.
 * Events come in through applyIncoming, applyUpdated and applyDeleted. The last two tests look for
 * a message that is not listed, either by reading back page by page or, when the list is full, by
 * the page around it.
 */
#include "chat/tests/ChatFixture.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// What happens to listed messages after they were sent: edits, deletions, replies and reactions,
// from this program and from the service's events.
class MessageChangesTest : public ChatFixture {
protected:
    // The connection comes first, then the channel with its history answered, so no read is left
    // in front of the requests the tests look at. Анна (u1) wrote m1 and m3, Борис m2.
    MessageChangesTest()
    {
        connect();
        openAndLoad("dm",
            json::array({ messageJson("m1", "dm", anna, "вопрос"), messageJson("m2", "dm", boris, "ответ"),
                messageJson("m3", "dm", anna, "ещё") }));
    }

    // The id has to be in the list. The result refers into the store's own list, so use it before
    // the next change or copy what is needed.
    const ChatMessage& listed(const std::string& id) const
    {
        const auto& all = store.messages.peek();
        auto found = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == id; });
        EXPECT_NE(found, all.end()) << id;
        return *found;
    }
    // The request waiting oldest: its method, path under the API and body.
    std::tuple<std::string, std::string, std::string> nextRequest() const
    {
        EXPECT_FALSE(fake.http.pending.empty());
        // Looks without taking: the request stays pending, and the following respondNext answers
        // this same one.
        const HttpRequest& r = fake.http.pending.front()->request;
        // A request without a body gives an empty string, which is how the DELETE and PUT checks
        // see that nothing was sent along.
        return { r.method, r.url.substr(apiBaseUrl().size()), r.body.value_or("") };
    }
    static json withReactions(json m, json reactions)
    {
        m["reactions"] = std::move(reactions);
        return m;
    }
    static json reaction(const std::string& emoji, std::vector<std::string> users)
    {
        // The count is taken from the list of users, so the two cannot disagree.
        return json { { "emoji", emoji }, { "count", users.size() }, { "userIds", users } };
    }
    std::vector<Reaction> reactionsOf(const std::string& id) const { return listed(id).reactions; }
};

TEST_F(MessageChangesTest, AnUpdateReplacesTheListedCopyInPlaceAndNeverAddsOne)
{
    // A reply of Борис to m1, then Анна's own message sent from here (it keeps its clientTempId).
    Message reply = message("m4", "dm", boris, "да");
    // The quote holds its own copy of m1's text, so an edit of m1 has to reach it separately.
    reply.replyTo = MessageQuote { "m1", "u1", anna, "вопрос", std::nullopt };
    store.applyIncoming(reply);
    store.send("моё", anna);
    acknowledge({ { "message", storedFromLastSend("m5", anna) } });
    // Copied out before the update, as the listed message is about to be replaced.
    const std::string tempId = *listed("m5").clientTempId;

    Message edited = message("m1", "dm", anna, "вопрос, исправленный");
    edited.editedAt = "2026-01-01T09:10:00.000Z";
    Message reacted = message("m5", "dm", anna, "моё");
    reacted.reactions = { Reaction { "👍", { "u2" } } };
    // One batch with two listed messages and one that is not; the last must be dropped, not
    // appended, as the unchanged order of ids shows.
    store.applyUpdated({ edited, reacted, message("m-elsewhere", "dm", boris, "не здесь") });

    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m3", "m4", "m5" }));
    EXPECT_EQ(listed("m1").content, "вопрос, исправленный");
    EXPECT_EQ(listed("m1").editedAt, edited.editedAt);
    EXPECT_EQ(listed("m4").replyTo->content, "вопрос, исправленный") << "the quote follows the edit";
    EXPECT_EQ(listed("m5").clientTempId, tempId) << "its row stays";
    EXPECT_EQ(reactionsOf("m5"), reacted.reactions);

    // Deleted: the reply stays and quotes nothing, and a reply being written to it is put away.
    store.replyTo(listed("m1"));
    ASSERT_TRUE(store.replyingTo.peek());
    store.applyDeleted("m1");
    EXPECT_EQ(ids(), (std::vector<std::string> { "m2", "m3", "m4", "m5" }));
    EXPECT_FALSE(listed("m4").replyTo);
    EXPECT_FALSE(store.replyingTo.peek());
}

TEST_F(MessageChangesTest, AReplyCarriesItsQuoteAndTheServiceHearsWhichMessageItAnswers)
{
    store.replyTo(listed("m2"));
    ASSERT_TRUE(store.replyingTo.peek());
    EXPECT_EQ(store.replyingTo.peek()->author.displayName, "Борис");
    store.send("  согласна  ", anna);
    EXPECT_FALSE(store.replyingTo.peek()) << "one send answers it";
    EXPECT_EQ(lastSend().second["replyToId"], "m2");
    EXPECT_EQ(store.messages.peek().back().replyTo->content, "ответ");
    store.send("просто так", anna);
    // The key must be absent altogether, not present with a null.
    EXPECT_FALSE(lastSend().second.contains("replyToId"));

    // A quote takes the first 200 characters, never half of one.
    std::string text;
    for (int i = 0; i < 199; ++i)
        text += "ё";
    store.applyIncoming(message("m9", "dm", boris, text + "😀хвост"));
    store.replyTo(listed("m9"));
    // 199 letters "ё" of two bytes each make 398, and the emoji, the 200th character, adds four:
    // 402 bytes, with "хвост" cut off. Counting in bytes or in UTF-16 units, where the emoji takes
    // two, would cut earlier.
    EXPECT_EQ(store.replyingTo.peek()->content.size(), 199 * 2 + 4u);

    store.openChannel("other");
    EXPECT_FALSE(store.replyingTo.peek()) << "another conversation puts it away";
}

TEST_F(MessageChangesTest, AnEditIsSavedByTheServiceBeforeTheListShowsIt)
{
    // Empty means no answer yet, which keeps a pending edit apart from a refused one.
    std::optional<bool> saved;
    store.editMessage("m1", "  лучше  ").then([&](bool ok) { saved = ok; });
    // The spaces around the text are trimmed before it is sent.
    EXPECT_EQ(nextRequest(), std::make_tuple(std::string("PATCH"), std::string("/messages/m1"), std::string(R"({"content":"лучше"})")));
    EXPECT_EQ(listed("m1").content, "вопрос") << "not before the service has it";
    json stored = messageJson("m1", "dm", anna, "лучше");
    stored["editedAt"] = "2026-01-01T09:10:00.000Z";
    fake.http.respondNext(200, stored.dump());
    EXPECT_EQ(saved, true);
    EXPECT_EQ(listed("m1").content, "лучше");

    saved.reset();
    store.editMessage("m1", "ещё лучше").then([&](bool ok) { saved = ok; });
    fake.http.respondNext(403, R"({"code":"NOT_MESSAGE_AUTHOR"})");
    // The refusal is reported through the result, and the list keeps the text of the last edit
    // that was stored.
    EXPECT_EQ(saved, false);
    EXPECT_EQ(listed("m1").content, "лучше");

    std::size_t sent = fake.http.sent.size();
    store.editMessage("m1", "   ").then([&](bool ok) { saved = ok; });
    EXPECT_EQ(saved, false);
    EXPECT_EQ(fake.http.sent.size(), sent) << "empty text is not sent";

    // A message with a file keeps the file when its text goes.
    json withFile = messageJson("m4", "dm", anna, "подпись");
    // The attachment is what makes the difference: blank text for m1 sent nothing, whereas here
    // the trimmed, empty text goes out as a real edit.
    withFile["attachments"] = json::array({ { { "id", "a1" }, { "name", "план.pdf" }, { "type", "application/pdf" }, { "size", 900 } } });
    store.applyIncoming(withFile.get<Message>());
    store.editMessage("m4", "  ").then([&](bool ok) { saved = ok; });
    EXPECT_EQ(nextRequest(), std::make_tuple(std::string("PATCH"), std::string("/messages/m4"), std::string(R"({"content":""})")));
}

TEST_F(MessageChangesTest, ADeletionShowsAtOnceAndARefusalPutsTheMessageBack)
{
    store.deleteMessage("m2");
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m3" }));
    EXPECT_EQ(nextRequest(), std::make_tuple(std::string("DELETE"), std::string("/messages/m2"), std::string()));
    fake.http.respondNext(500, R"({"code":"INTERNAL_ERROR"})");
    // m2 returns between m1 and m3 and not at the end, so its place has to be found again.
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m3" })) << "back in its place";

    store.deleteMessage("m2");
    // A 404 says that the message no longer exists, which is what was wanted, so unlike the 500 it
    // does not bring it back.
    fake.http.respondNext(404, R"({"code":"MESSAGE_NOT_FOUND"})");
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m3" })) << "gone there already";

    store.deleteMessage("m3");
    fake.http.respondNext(200, R"({"ok":true})");
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1" }));
}

TEST_F(MessageChangesTest, AReactionShowsAtOnceFollowsTheServiceAndIsUndoneWhenRefused)
{
    store.toggleReaction("m2", "👍", "u1");
    EXPECT_EQ(reactionsOf("m2"), (std::vector<Reaction> { { "👍", { "u1" } } }));
    // The emoji goes into the path as its UTF-8 bytes F0 9F 91 8D, each percent-encoded.
    EXPECT_EQ(nextRequest(), std::make_tuple(std::string("PUT"), std::string("/messages/m2/reactions/%F0%9F%91%8D"), std::string()));
    // The answer names u2 as well, whom the list did not know of; the service's reactions replace
    // the local guess as a whole.
    fake.http.respondNext(200, withReactions(messageJson("m2", "dm", boris, "ответ"), json::array({ reaction("👍", { "u2", "u1" }) })).dump());
    EXPECT_EQ(reactionsOf("m2"), (std::vector<Reaction> { { "👍", { "u2", "u1" } } })) << "the service's word";

    store.toggleReaction("m2", "👍", "u1");
    // The same call now removes, because u1 is already among the users of this emoji.
    EXPECT_EQ(std::get<0>(nextRequest()), "DELETE");
    EXPECT_EQ(reactionsOf("m2"), (std::vector<Reaction> { { "👍", { "u2" } } }));
    fake.http.respondNext(500, "{}");
    EXPECT_EQ(reactionsOf("m2"), (std::vector<Reaction> { { "👍", { "u2", "u1" } } })) << "undone";

    // Two toggles on their way: the older answer changes nothing, the newer one decides.
    store.toggleReaction("m1", "🔥", "u1");
    store.toggleReaction("m1", "🔥", "u1");
    EXPECT_TRUE(reactionsOf("m1").empty());
    // This answers the first toggle and still has u1 in it; taking it over would bring back a
    // reaction that has just been removed.
    fake.http.respondNext(200, withReactions(messageJson("m1", "dm", anna, "вопрос"), json::array({ reaction("🔥", { "u1" }) })).dump());
    EXPECT_TRUE(reactionsOf("m1").empty());
    fake.http.respondNext(200, messageJson("m1", "dm", anna, "вопрос").dump());
    EXPECT_TRUE(reactionsOf("m1").empty());
}

TEST_F(MessageChangesTest, RevealingAMessageReadsBackThroughTheHistoryUntilItIsListed)
{
    std::optional<bool> found;
    store.revealMessage("old-2").then([&](bool ok) { found = ok; });
    EXPECT_EQ(std::get<1>(nextRequest()), "/channels/dm/messages?before=m1&limit=100");
    fake.http.respondNext(200, json::array({ messageJson("old-5", "dm", boris, "5"), messageJson("old-4", "dm", anna, "4") }).dump());
    // The optional is still empty: a page without the message neither ends the search nor reports
    // anything. Two messages of a possible 100 do not stop it either, and the next read starts
    // from old-5, now the first in the list.
    EXPECT_FALSE(found);
    EXPECT_EQ(std::get<1>(nextRequest()), "/channels/dm/messages?before=old-5&limit=100");
    fake.http.respondNext(200, json::array({ messageJson("old-2", "dm", boris, "2"), messageJson("old-3", "dm", anna, "3") }).dump());
    EXPECT_EQ(found, true);
    // Each page goes in front of what was listed, in the order the service gave it, hence old-5
    // before old-4.
    EXPECT_EQ(ids(), (std::vector<std::string> { "old-2", "old-3", "old-5", "old-4", "m1", "m2", "m3" }));

    found.reset();
    store.revealMessage("never").then([&](bool ok) { found = ok; });
    // An empty page leaves nothing further back to read, and the search ends with false.
    fake.http.respondNext(200, "[]");
    EXPECT_EQ(found, false) << "the start of the channel, and not there";
}

TEST_F(MessageChangesTest, AMessageFurtherBackThanTheListHoldsIsReachedThroughThePageAroundIt)
{
    json full = json::array();
    // Fills the list to exactly its limit, with no room left for older pages.
    for (std::size_t i = 0; i < heldMessageLimit; ++i)
        full.push_back(messageJson("h" + std::to_string(i), "dm", i % 2 ? anna : boris, "текст " + std::to_string(i)));
    openAndLoad("dm", full);
    // The rest depends on a full list, since with fewer messages held the search would read back
    // with "before" as in the previous test.
    ASSERT_EQ(store.messages.peek().size(), heldMessageLimit);

    std::optional<bool> found;
    store.revealMessage("ancient").then([&](bool ok) { found = ok; });
    EXPECT_EQ(std::get<1>(nextRequest()), "/channels/dm/messages?around=ancient&limit=100");
    fake.http.respondNext(200,
        json::array({ messageJson("before", "dm", anna, "до"), messageJson("ancient", "dm", boris, "то самое"),
            messageJson("after", "dm", anna, "после") })
            .dump());
    EXPECT_EQ(found, true);
    // The page takes the place of the whole held list instead of joining it, as the messages
    // between the two were never read.
    EXPECT_EQ(ids(), (std::vector<std::string> { "before", "ancient", "after" }));
    EXPECT_EQ(store.found.peek(), "ancient");
}

}
}

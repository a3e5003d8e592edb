/*
 * Drives the social store's public operations against a scripted service and checks what the store
 * then shows and sends. A test fills `served` with what the service would list, calls an
 * operation, then answers the waiting POST or DELETE by hand with `answer()`. Reads are answered
 * on the spot, so a reload that follows an answer has finished by the time `answer()` returns. For
 * that reason `served` has to hold the new state before the answer that sets off the reload.
 * `answer()` takes the request waiting longest, so overlapping operations are answered in the
 * order they were sent.
 */
#include "social/tests/SocialFixture.h"

#include <stdexcept>
#include <vector>

namespace tovik {
namespace {

using testing::channelJson;
using testing::requestJson;
using testing::spaceJson;
using testing::userJson;

// GoogleTest builds a new instance for each test, so the store, the log of sent requests and
// `served` start out fresh and nothing carries over between tests.
class SocialStoreTest : public testing::SocialFixture {
protected:
    std::vector<std::string> incomingIds() const
    {
        std::vector<std::string> ids;
        for (const FriendRequest& request : store.incoming.peek())
            ids.push_back(request.id);
        return ids;
    }

    // Searches from the newest request backwards because an accepted POST is followed by the three
    // GETs of a reload; `lastSent()` would then return one of those reads.
    const HttpRequest& lastPost() const
    {
        for (auto it = page.platform.http.sent.rbegin(); it != page.platform.http.sent.rend(); ++it) {
            if (it->method == "POST")
                return *it;
        }
        // The ASSERT macros need a function returning void, and there is no request to refer to
        // here, so an exception fails the test instead.
        throw std::logic_error("nothing was posted");
    }

    // Empty in two cases: no error is held, or the error carries no code. A test that must tell
    // them apart checks `requestError` as well.
    std::optional<std::string> errorCode() const
    {
        return store.requestError.peek() ? store.requestError.peek()->code() : std::nullopt;
    }
};

TEST_F(SocialStoreTest, LoadReadsAllThreeAtOnceAndReplacesTheListsInOneChange)
{
    served.friends = { userJson("u2", "boris", "Борис") };
    served.incoming = { requestJson("r1", userJson("u3", "vera", "Вера")) };
    served.outgoing = { requestJson("r2", userJson("u4", "gleb", "Глеб")) };
    served.spaces = { spaceJson("s1", "Клуб", false, {}, { channelJson("c1", "общий") }) };
    // With this set the responder declines the GETs too, so they wait in `pending` and can be
    // counted before any of them is answered.
    holdLoads = true;
    auto loaded = store.load();
    ASSERT_EQ(page.platform.http.pending.size(), 3u) << "the three reads go out together";

    int changes = 0;
    Scope watch;
    runInScope(watch, [&] {
        // The `get()` calls subscribe the effect to the four lists. It runs once when created, so
        // `changes` is already 1 before any answer; one joint update makes it 2, while four
        // separate updates could take it to 5.
        effect([&] {
            store.friends.get();
            store.incoming.get();
            store.outgoing.get();
            store.spaces.get();
            ++changes;
        });
    });
    // Must be cleared before the loop, which calls the responder directly: while loads are held it
    // returns nullopt, and there would be no answer to dereference.
    holdLoads = false;
    while (!page.platform.http.pending.empty()) {
        auto exchange = page.platform.http.pending.front();
        page.platform.http.pending.pop_front();
        exchange->reply.resolve(*page.platform.http.responder(exchange->request));
    }
    ASSERT_TRUE(loaded.isReady() && loaded.peek().ok());
    EXPECT_EQ(changes, 2) << "views see the four lists change together";
    EXPECT_EQ(store.friends.peek().at(0).displayName, "Борис");
    EXPECT_EQ(incomingIds(), std::vector<std::string> { "r1" });
    EXPECT_EQ(store.outgoing.peek().at(0).user.username, "gleb");
    EXPECT_EQ(store.spaces.peek().at(0).channels.at(0).name, "общий");
}

TEST_F(SocialStoreTest, AFailedReadRaisesItAndChangesNothing)
{
    served.friends = { userJson("u2", "boris", "Борис") };
    loadServed();
    for (const char* failing : { "/friends", "/friends/requests", "/spaces" }) {
        // The service's friend list is now empty while the store still holds boris. When `/spaces`
        // fails, `/friends` has answered 200 with no friends, so a store that applied each answer
        // separately would drop to 0 entries instead of keeping 1.
        served.friends.clear();
        served.status = 500;
        failOnly = failing;
        auto loaded = store.load();
        ASSERT_TRUE(loaded.isReady());
        ASSERT_FALSE(loaded.peek().ok()) << failing;
        EXPECT_EQ(apiErrorOf(loaded.peek().error())->status, 500);
        EXPECT_EQ(store.friends.peek().size(), 1u) << failing;
    }
    // An answer of the wrong shape is a failure too.
    served.status = 200;
    // The id is a number where the other records have a string. `failOnly` still names `/spaces`,
    // but it has no effect at status 200, so the body reaches the parser and the failure is a
    // ParseError rather than an API error with a status.
    served.spaces = { { { "id", 7 } } };
    auto loaded = store.load();
    ASSERT_FALSE(loaded.peek().ok());
    EXPECT_TRUE(std::holds_alternative<ParseError>(loaded.peek().error()));
}

TEST_F(SocialStoreTest, SendRequestSetsTheNoticeForEachOutcomeAndKeepsFailures)
{
    // Either `notice` or `code` is set in each case, never both. The cases share one store and run
    // in order, so the third also shows that the notice left by the second is gone after a
    // refusal.
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> notice;
        std::optional<std::string> code;
    };
    const std::vector<Case> cases {
        { 200, R"({"status":"PENDING"})", "Заявка отправлена", std::nullopt },
        { 200, R"({"status":"AUTO_ACCEPTED"})", "Теперь вы друзья с boris!", std::nullopt },
        { 404, R"({"code":"USER_NOT_FOUND"})", std::nullopt, "USER_NOT_FOUND" },
        { 400, R"({"code":"CANNOT_FRIEND_SELF"})", std::nullopt, "CANNOT_FRIEND_SELF" },
    };
    for (const Case& c : cases) {
        // `loads()` counts from the start of the test, so each case measures only its own
        // difference: 1 after a success, 0 after a refusal.
        const std::size_t loadsBefore = loads();
        auto sent = store.sendRequest("boris");
        EXPECT_TRUE(store.sendingRequest.peek());
        answer("POST", "/friends/requests", c.status, c.body);
        ASSERT_TRUE(sent.isReady());
        EXPECT_EQ(nlohmann::json::parse(*lastPost().body), (nlohmann::json { { "username", "boris" } }));
        EXPECT_FALSE(store.sendingRequest.peek());
        EXPECT_EQ(store.requestNotice.peek(), c.notice) << c.body;
        EXPECT_EQ(errorCode(), c.code) << c.body;
        EXPECT_EQ(loads() - loadsBefore, c.code ? 0u : 1u) << "a sent request reloads";
    }

    // A refused reload after a successful request is a failure: no notice.
    served.status = 503;
    // The 503 applies to the reads only; the POST still gets the 200 given by hand below. The
    // request itself succeeds and just the reload after it fails.
    store.sendRequest("boris");
    answer("POST", "/friends/requests", 200, R"({"status":"PENDING"})");
    EXPECT_FALSE(store.requestNotice.peek());
    ASSERT_TRUE(store.requestError.peek());
    EXPECT_FALSE(store.sendingRequest.peek());
}

TEST_F(SocialStoreTest, ASecondRequestWhileOneIsSendingSendsNothing)
{
    // A load sends three GETs but `loads()` counts it once, so what remains is the other requests.
    // After the first answer the log holds 1 POST and 3 GETs, 4 - 3 * 1 = 1; the next POST makes
    // it 5 - 3 = 2.
    auto posts = [this] { return page.platform.http.sent.size() - 3 * loads(); };
    store.sendRequest("boris");
    store.sendRequest("vera");
    EXPECT_EQ(posts(), 1u);
    answer("POST", "/friends/requests", 200, R"({"status":"PENDING"})");
    store.sendRequest("vera");
    EXPECT_EQ(posts(), 2u);
    EXPECT_EQ(nlohmann::json::parse(*lastPost().body), (nlohmann::json { { "username", "vera" } }));
}

TEST_F(SocialStoreTest, AcceptRefusedByTheServiceBringsTheWholeEarlierListBack)
{
    served.incoming = { requestJson("r1", userJson("u2", "boris", "Борис")), requestJson("r2", userJson("u3", "vera", "Вера")) };
    loadServed();

    store.acceptRequest("r1");
    EXPECT_EQ(incomingIds(), std::vector<std::string> { "r2" }) << "gone before the service answers";
    EXPECT_EQ(lastSent().url, apiBaseUrl() + "/friends/requests/r1/accept");
    EXPECT_FALSE(lastSent().body) << "no body is sent";
    // A change in between (here a reload without r2) is discarded with the rest.
    served.incoming.clear();
    loadServed();
    EXPECT_TRUE(incomingIds().empty());
    // The list as it stood before the accept is put back whole. Returning only r1 to the now empty
    // list would give { r1 }, so finding r2 as well shows which of the two happens.
    answer("POST", "/friends/requests/r1/accept", 409, R"({"code":"REQUEST_NOT_FOUND"})");
    EXPECT_EQ(incomingIds(), (std::vector<std::string> { "r1", "r2" }));
    EXPECT_FALSE(store.requestError.peek()) << "a failed answer shows no text";

    // Accepted, but the reload fails: the request is back as well.
    served.incoming = { requestJson("r1", userJson("u2", "boris", "Борис")), requestJson("r2", userJson("u3", "vera", "Вера")) };
    // Only reads take this status. The accept below is answered 200, so r2 can come back solely
    // because of the failed reload.
    served.status = 500;
    store.acceptRequest("r2");
    answer("POST", "/friends/requests/r2/accept", 200);
    EXPECT_EQ(incomingIds(), (std::vector<std::string> { "r1", "r2" }));

    // Accepted and reloaded: the lists are the service's.
    served.status = 200;
    served.incoming = { requestJson("r1", userJson("u2", "boris", "Борис")) };
    served.friends = { userJson("u3", "vera", "Вера") };
    store.acceptRequest("r2");
    answer("POST", "/friends/requests/r2/accept", 200);
    EXPECT_EQ(incomingIds(), std::vector<std::string> { "r1" });
    EXPECT_EQ(store.friends.peek().size(), 1u);
}

TEST_F(SocialStoreTest, DeclineAndRemoveChangeAtOnceRestoreOnFailureAndNeverReload)
{
    served.incoming = { requestJson("r1", userJson("u2", "boris", "Борис")) };
    served.friends = { userJson("u3", "vera", "Вера"), userJson("u4", "gleb", "Глеб") };
    loadServed();
    const std::size_t loadsBefore = loads();

    store.declineRequest("r1");
    EXPECT_TRUE(incomingIds().empty());
    answer("POST", "/friends/requests/r1/decline", 500);
    EXPECT_EQ(incomingIds(), std::vector<std::string> { "r1" });
    // The restored request can be declined again: the failure left nothing behind that blocks a
    // second try with the same id.
    store.declineRequest("r1");
    answer("POST", "/friends/requests/r1/decline", 200);
    EXPECT_TRUE(incomingIds().empty());

    store.removeFriend("u3");
    EXPECT_EQ(store.friends.peek().size(), 1u);
    EXPECT_EQ(lastSent().method, "DELETE");
    // Even an answer saying the two are not friends counts as a failure, so vera returns to the
    // list.
    answer("DELETE", "/friends/u3", 404, R"({"code":"NOT_FRIENDS"})");
    EXPECT_EQ(store.friends.peek().size(), 2u);
    store.removeFriend("u3");
    answer("DELETE", "/friends/u3", 200);
    ASSERT_EQ(store.friends.peek().size(), 1u);
    EXPECT_EQ(store.friends.peek()[0].id, "u4");

    // `served` still lists r1 and vera, so a reload would have brought both back. The removals
    // stand on the local change alone.
    EXPECT_EQ(loads(), loadsBefore);
}

TEST_F(SocialStoreTest, CreationsWaitForTheServiceThenReloadAndGuardAgainstRepeats)
{
    // The name is trimmed before it is sent: "  Клуб  " goes out as "Клуб".
    auto created = store.createSpace("  Клуб  ");
    EXPECT_TRUE(store.busy.peek());
    EXPECT_EQ(nlohmann::json::parse(*lastSent().body), (nlohmann::json { { "name", "Клуб" } }));

    // While busy: nothing is sent, and the answers say so at once.
    const std::size_t sentBefore = page.platform.http.sent.size();
    auto second = store.createSpace("Другой");
    auto joined = store.joinByInvite("abc");
    store.createChannel("s1", "x", ChannelType::Text);
    // Both are ready without an answer from the service, so a caller awaiting a turned-away
    // operation is not left hanging. The channel creation is covered by the unchanged request
    // count below.
    ASSERT_TRUE(second.isReady() && joined.isReady());
    EXPECT_FALSE(second.peek());
    EXPECT_EQ(joined.peek().result, JoinResult::Failed);
    EXPECT_EQ(page.platform.http.sent.size(), sentBefore);

    served.spaces = { spaceJson("s1", "Клуб", false, {}, {}) };
    // The answer sets off the reload at once, which is why `served.spaces` was filled first;
    // otherwise the new space would be missing from the list read back.
    answer("POST", "/spaces", 201, served.spaces[0].dump());
    ASSERT_TRUE(created.isReady() && created.peek());
    EXPECT_EQ(created.peek()->id, "s1");
    EXPECT_EQ(store.spaces.peek().size(), 1u) << "reloaded";
    EXPECT_FALSE(store.busy.peek());

    store.createChannel("s1", " голос ", ChannelType::Voice);
    EXPECT_EQ(nlohmann::json::parse(*lastSent().body), (nlohmann::json { { "name", "голос" }, { "type", "VOICE" } }));
    answer("POST", "/spaces/s1/channels", 400, R"({"code":"INVALID_NAME"})");
    EXPECT_EQ(errorCode(), "INVALID_NAME");
    EXPECT_FALSE(store.busy.peek());

    // A new operation clears the earlier failure when it starts.
    auto failed = store.createSpace("Клуб");
    // Checked while the request still waits: INVALID_NAME from the channel above is dropped at the
    // start, not when the outcome arrives.
    EXPECT_FALSE(store.requestError.peek());
    // Done by hand because `answer()` can only deliver an HTTP status and body, not a connection
    // that fails.
    page.platform.http.pending.front()->failTransport();
    page.platform.http.pending.pop_front();
    ASSERT_TRUE(failed.isReady());
    EXPECT_FALSE(failed.peek());
    ASSERT_TRUE(store.requestError.peek());
    EXPECT_FALSE(errorCode()) << "a transport failure has no code";
}

TEST_F(SocialStoreTest, JoinSendsTheTrimmedCodeAsOnePathSegmentAndNamesTheSpaceJoined)
{
    const nlohmann::json club = spaceJson("s1", "Клуб", false, {}, { channelJson("c1", "общий") });
    served.spaces = { club };
    auto joined = store.joinByInvite("  a/b c?  ");
    // After trimming, the code is "a/b c?". Sent raw, its slash would split the path into two
    // segments and its question mark would begin a query, so they travel as %2F and %3F, and the
    // space as %20.
    answer("POST", "/invites/a%2Fb%20c%3F/accept", 200, club.dump());
    // The join's POST is the first request of this test; `lastSent()` would give a read from the
    // reload.
    EXPECT_EQ(*page.platform.http.sent.front().body, "{}");
    ASSERT_TRUE(joined.isReady());
    EXPECT_EQ(joined.peek().result, JoinResult::Joined);
    EXPECT_EQ(joined.peek().space, club.get<Space>());
    EXPECT_EQ(store.joinedSpace.peek(), "s1");
    EXPECT_FALSE(store.requestNotice.peek()) << "the sidebar announces it at the space, not the add-friend form";
    EXPECT_EQ(loads(), 1u);

    auto refused = store.joinByInvite("old");
    answer("POST", "/invites/old/accept", 410, R"({"code":"INVITE_EXPIRED"})");
    EXPECT_EQ(refused.peek().result, JoinResult::Failed);
    EXPECT_EQ(errorCode(), "INVITE_EXPIRED");
    EXPECT_FALSE(store.busy.peek());
    EXPECT_EQ(store.joinedSpace.peek(), "s1") << "until the sidebar has said so";
}

TEST_F(SocialStoreTest, JoiningASpaceTheUserWasInAlreadySaysSoWithoutAReload)
{
    const nlohmann::json club = spaceJson("s1", "Клуб", false, {}, {});
    served.spaces = { club };
    loadServed();
    // The load above put s1 in the store before this call, and that makes the outcome
    // AlreadyMember rather than Joined.
    auto again = store.joinByInvite("K3Y");
    answer("POST", "/invites/K3Y/accept", 200, club.dump());
    ASSERT_TRUE(again.isReady());
    EXPECT_EQ(again.peek().result, JoinResult::AlreadyMember);
    EXPECT_EQ(loads(), 1u) << "nothing to reload";
    EXPECT_FALSE(store.joinedSpace.peek());
    EXPECT_FALSE(store.requestError.peek());
    EXPECT_FALSE(store.busy.peek());

    // The service tells the members of a space about a new one live; a reload started by that can
    // list the space before the join's own answer arrives. It was not in the list when asked.
    const nlohmann::json other = spaceJson("s2", "Другой", false, {}, {});
    auto join = store.joinByInvite("NEW");
    served.spaces = { club, other };
    loadServed();
    // By now s2 is in the store's list, yet the result is Joined: membership is judged by the list
    // as it was when the join was called. Looking it up on arrival of the answer would report
    // AlreadyMember.
    answer("POST", "/invites/NEW/accept", 200, other.dump());
    EXPECT_EQ(join.peek().result, JoinResult::Joined);
    EXPECT_EQ(store.joinedSpace.peek(), "s2");

    // An answer that is no space still counts as joined, with nothing to name.
    store.clearJoinedSpace();
    auto bare = store.joinByInvite("BARE");
    answer("POST", "/invites/BARE/accept", 200, "{}");
    EXPECT_EQ(bare.peek().result, JoinResult::Joined);
    EXPECT_FALSE(bare.peek().space);
    // The s2 left by the previous join was cleared beforehand, so an empty value here speaks for
    // this answer alone.
    EXPECT_FALSE(store.joinedSpace.peek());
}

TEST_F(SocialStoreTest, CreateInviteKeepsAnEarlierErrorOnSuccessAndReplacesItOnFailure)
{
    // Leaves INVITE_NOT_FOUND in the store as the earlier error that the invite calls below are
    // measured against.
    store.joinByInvite("x");
    answer("POST", "/invites/x/accept", 404, R"({"code":"INVITE_NOT_FOUND"})");

    auto code = store.createInvite("s1");
    // The invite's POST is still waiting at this point, unlike a space creation or a join, which
    // would hold `busy` until answered.
    EXPECT_FALSE(store.busy.peek()) << "invites do not look at busy";
    EXPECT_EQ(*lastSent().body, "{}");
    answer("POST", "/spaces/s1/invites", 201, R"({"code":"K3Y"})");
    EXPECT_EQ(code.peek(), "K3Y");
    EXPECT_EQ(errorCode(), "INVITE_NOT_FOUND");

    auto none = store.createInvite("s1");
    answer("POST", "/spaces/s1/invites", 403, R"({"code":"NOT_A_MEMBER"})");
    EXPECT_FALSE(none.peek());
    EXPECT_EQ(errorCode(), "NOT_A_MEMBER");
    EXPECT_EQ(loads(), 0u);
}

TEST_F(SocialStoreTest, PresenceIsKeptForAnyoneAndLoadNeverTouchesIt)
{
    // No loaded list contains this id; presence is stored without checking that the user is known.
    // For u2 the later value replaces the earlier one, so DND remains.
    store.setPresence("stranger", "IDLE");
    store.setPresence("u2", "ONLINE");
    store.setPresence("u2", "DND");
    loadServed();
    EXPECT_EQ(store.presence.peek(), (std::map<std::string, std::string> { { "stranger", "IDLE" }, { "u2", "DND" } }));
}

TEST_F(SocialStoreTest, ClearForgetsTheUserAndLateAnswersBringNothingBack)
{
    served.friends = { userJson("u2", "boris", "Борис") };
    served.incoming = { requestJson("r1", userJson("u3", "vera", "Вера")) };
    loadServed();
    store.setPresence("u2", "ONLINE");
    store.sendRequest("gleb");
    store.createSpace("Клуб");
    // Set after the first load and before this one, so its three reads are still waiting when the
    // store is cleared. The queue is then the friend request, the space creation and the reads, in
    // that order.
    holdLoads = true;
    auto lateLoad = store.load();

    store.clear();
    EXPECT_TRUE(store.friends.peek().empty());
    EXPECT_TRUE(store.incoming.peek().empty());
    EXPECT_TRUE(store.presence.peek().empty());
    // Both flags drop although their POSTs are still unanswered, so the old operations do not
    // block new ones after the clear.
    EXPECT_FALSE(store.sendingRequest.peek());
    EXPECT_FALSE(store.busy.peek());

    // The previous user's answers arrive after the sign-out: nothing of them shows.
    holdLoads = false;
    // `served` still lists boris and vera, and reads are answered again. If this success led to a
    // reload that filled the store, they would reappear in the checks below.
    answer("POST", "/friends/requests", 200, R"({"status":"PENDING"})");
    // A refusal this time, so the late answers cover both outcomes: a success must leave no notice
    // and a failure no error.
    answer("POST", "/spaces", 404, R"({"code":"X"})");
    while (!page.platform.http.pending.empty()) {
        auto exchange = page.platform.http.pending.front();
        page.platform.http.pending.pop_front();
        exchange->reply.resolve(*page.platform.http.responder(exchange->request));
    }
    // The outdated load still completes, so whoever awaits it is released, but its lists are not
    // applied.
    EXPECT_TRUE(lateLoad.isReady());
    EXPECT_TRUE(store.friends.peek().empty());
    EXPECT_TRUE(store.incoming.peek().empty());
    EXPECT_FALSE(store.requestNotice.peek());
    EXPECT_FALSE(store.requestError.peek());
}

}
}

#pragma once

#include "api/ApiError.h"
#include "api/Records.h"
#include "base/Future.h"
#include "base/Reactive.h"
#include "base/Result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// The last failure of a friend request, space, channel or invite operation, kept whole; views
// turn it into text by its code. A wrapper so the field never tries to compare failures.
struct RequestError {
    ApiFailure failure;

    // The service's error code; none for transport and parse failures.
    std::optional<std::string> code() const;
};

// What joining by invite came to.
enum class JoinResult {
    Failed,        // refused or not answered (the failure is in requestError), or another operation ran
    Joined,        // the user is a member now
    AlreadyMember, // the code leads into a space the user was in already
};

struct JoinOutcome {
    JoinResult result { JoinResult::Failed };
    // The space the code leads into, as the service answered; none on failure.
    std::optional<Space> space;
};

// The signed-in user's social graph as the views show it: friends, friend requests, spaces with
// their channels and members, and the live presence of other users. The only writer of these
// fields, and the only caller of the service's friend, space and invite endpoints. Operations
// never fail towards views (except load): outcomes land in the fields.
class SocialStore {
public:
    SocialStore() = default;
    SocialStore(const SocialStore&) = delete;
    SocialStore& operator=(const SocialStore&) = delete;

    Field<std::vector<PublicUser>> friends;
    Field<std::vector<FriendRequest>> incoming;
    Field<std::vector<FriendRequest>> outgoing; // held, not shown
    Field<std::vector<Space>> spaces;           // group and direct-message spaces, the service's order
    // User id → presence as last reported ("ONLINE", "IDLE", "DND", "OFFLINE", or whatever the
    // service sent); a user missing here counts as "OFFLINE".
    Field<std::map<std::string, std::string>> presence;
    // Whether `presence` is current: false while the realtime link is away (what was reported
    // before may no longer hold, and what changed meanwhile was not heard).
    Field<bool> presenceKnown { true };
    Field<bool> sendingRequest { false };
    Field<std::optional<RequestError>> requestError;
    Field<std::optional<std::string>> requestNotice;
    Field<bool> busy { false }; // a space, channel or invite acceptance is in progress
    // The lists have been read once this period: until then empty lists say nothing yet.
    Field<bool> loaded { false };
    // The space the last join by invite led into, until the sidebar has announced it there.
    Field<std::optional<std::string>> joinedSpace;

    // "user:updated": a friend's or a co-member's public record changed; every list holding that
    // user shows the new record, in one change.
    void applyUser(const PublicUser& user);

    // Fetches friends, requests and spaces at once and replaces the four lists in one change, with
    // the channels' read states the space list carries (the unread store's). When any read fails,
    // fails with that failure and changes nothing.
    Future<ApiResult<Done>> load();
    // Sends a friend request (the caller passes the name trimmed and in lower case); one at a
    // time. Sets the notice "Заявка отправлена" or "Теперь вы друзья с <name>!".
    Future<Done> sendRequest(std::string username);
    // Optimistic: the request (or friend) goes from its list at once and the whole earlier list
    // comes back when the service refuses. Accepting reloads; declining and removing do not.
    Future<Done> acceptRequest(std::string requestId);
    Future<Done> declineRequest(std::string requestId);
    Future<Done> removeFriend(std::string userId);
    // A user's presence as the views show it: "UNKNOWN" while it is not known, "OFFLINE" for a
    // user nothing was reported of, otherwise as reported. Reading it follows later changes.
    std::string shownPresence(const std::string& userId) const;
    // The link went away: nothing reported so far counts, until the link is back and what it
    // reports again is in (then `presenceKnown` is set again).
    void forgetPresence();
    void setPresence(const std::string& userId, const std::string& status);
    // As many users' presence in one change.
    void setPresence(const std::map<std::string, std::string>& statuses);
    void clearNotice();
    // The new space, or none on failure or while busy.
    Future<std::optional<Space>> createSpace(std::string name);
    Future<Done> createChannel(std::string spaceId, std::string name, ChannelType type);
    // The invite code, or none on failure. Neither looks at `busy` nor clears an earlier error.
    Future<std::optional<std::string>> createInvite(std::string spaceId);
    // Joins the space of an invite code (trimmed); fails at once while busy. A space that was in the
    // list when the user asked counts as one they were in already: nothing is reloaded then.
    // After a join the lists are reloaded and `joinedSpace` names the new space.
    Future<JoinOutcome> joinByInvite(std::string code);
    void clearJoinedSpace() { joinedSpace.set(std::nullopt); }

    // Forgets everything of the signed-in user (lists, presence, notices, guards). Answers of
    // operations started before arrive into nothing.
    void clear();

private:
    // POSTs, then reloads on success; the first failure of the two.
    Future<ApiResult<Done>> postThenLoad(std::string path, nlohmann::json body);
    // Keeps the failure and lowers the operation's guard in one change.
    void fail(const ApiFailure& failure, Field<bool>& guard);

    // Bumped by clear(): work that resumes under another generation leaves the fields alone.
    std::uint64_t m_generation { 0 };
};

// The process's social store.
SocialStore& socialStore();

}

/*
 * Keeps the user's friends, requests, spaces and presence in tracked fields and changes them
 * through the service. Sending a request, creating a space or channel and joining by invite post
 * first, then run load() to reread the lists; answering a request or removing a friend edits the
 * list at once and restores it on failure. clear() raises m_generation, and a coroutine compares
 * the number it saved before awaiting, so answers from an ended session are dropped. The flags
 * sendingRequest and busy turn away a second call while one is running.
 */
#include "social/SocialStore.h"

#include "api/ApiClient.h"
#include "look/PresenceLabel.h"
#include "session/TextRules.h"
#include "unread/UnreadStore.h"

#include <algorithm>
#include <iterator>

namespace tovik {

namespace {

// Passes a failed request on unchanged and decodes a good one, so callers handle a refused call
// and an undecodable body through the same ok() check.
template<class T>
ApiResult<T> decodeAnswer(const ApiResult<nlohmann::json>& answer)
{
    if (!answer.ok())
        return ApiResult<T>::failure(answer.error());
    return decode<T>(answer.value());
}

// Builds a new list and leaves `items` untouched, which lets callers keep it as the snapshot to
// restore. An id that is not in the list gives an equal copy.
template<class Item, class Id>
std::vector<Item> without(const std::vector<Item>& items, const Id& id)
{
    std::vector<Item> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), [&](const Item& item) { return item.id != id; });
    return kept;
}

}

std::optional<std::string> RequestError::code() const
{
    const ApiError* error = apiErrorOf(failure);
    return error ? error->code : std::nullopt;
}

// Publishes nothing unless all three lists arrive and decode; otherwise the old ones stay and the
// first failure, in the order friends, requests, spaces, is returned. If the session ended
// meanwhile it reports success without storing anything, so a caller must compare generations
// itself before acting on the result.
Future<ApiResult<Done>> SocialStore::load()
{
    const std::uint64_t generation = m_generation;
    // The three reads go out together; each is awaited in turn.
    std::string friendsPath = "/friends";
    std::string requestsPath = "/friends/requests";
    std::string spacesPath = "/spaces";
    Future<ApiResult<nlohmann::json>> friendsAnswer = apiGet(friendsPath);
    Future<ApiResult<nlohmann::json>> requestsAnswer = apiGet(requestsPath);
    Future<ApiResult<nlohmann::json>> spacesAnswer = apiGet(spacesPath);
    ApiResult<std::vector<PublicUser>> friendList = decodeAnswer<std::vector<PublicUser>>(co_await friendsAnswer);
    ApiResult<FriendRequestLists> requestLists = decodeAnswer<FriendRequestLists>(co_await requestsAnswer);
    // The raw answer is kept because it is read twice: for the spaces here and for the channels'
    // read states below.
    ApiResult<nlohmann::json> spacesJson = co_await spacesAnswer;
    ApiResult<std::vector<Space>> spaceList = decodeAnswer<std::vector<Space>>(spacesJson);
    if (!friendList.ok())
        co_return ApiResult<Done>::failure(friendList.error());
    if (!requestLists.ok())
        co_return ApiResult<Done>::failure(requestLists.error());
    if (!spaceList.ok())
        co_return ApiResult<Done>::failure(spaceList.error());
    // Lists of a signed-in period that has ended are never shown to the next one.
    if (generation != m_generation)
        co_return Done {};
    // The channels' read states come with the list, so the list never shows without them.
    std::vector<ChannelReadState> readStates = readStatesOf(spacesJson.value());
    batch([&] {
        unreadStore().seed(readStates);
        friends.set(std::move(friendList).value());
        incoming.set(std::move(requestLists.value().incoming));
        outgoing.set(std::move(requestLists.value().outgoing));
        spaces.set(std::move(spaceList).value());
        loaded.set(true);
    });
    co_return Done {};
}

namespace {

// Replaces every record of `user` in `people` (by id); says whether any changed.
template<class Record, class UserOf>
bool replaceUser(std::vector<Record>& people, const PublicUser& user, UserOf userOf)
{
    bool changed = false;
    for (Record& record : people) {
        PublicUser& held = userOf(record);
        // An identical record does not count as a change, so the caller can skip setting a field
        // whose content would stay the same.
        if (held.id == user.id && held != user) {
            held = user;
            changed = true;
        }
    }
    return changed;
}

PublicUser& itself(PublicUser& user) { return user; }
PublicUser& requester(FriendRequest& request) { return request.user; }

}

// Carries one user's new details into every list that holds a copy: friends, requests both ways
// and the members of each space. Each list is edited as a copy and set only if something in it
// changed; a user held nowhere changes nothing.
void SocialStore::applyUser(const PublicUser& user)
{
    batch([&] {
        if (auto next = friends.peek(); replaceUser(next, user, itself))
            friends.set(std::move(next));
        if (auto next = incoming.peek(); replaceUser(next, user, requester))
            incoming.set(std::move(next));
        if (auto next = outgoing.peek(); replaceUser(next, user, requester))
            outgoing.set(std::move(next));
        auto next = spaces.peek();
        bool changed = false;
        // The call stands before `|| changed` on purpose: the other way round, the first change
        // would short-circuit it and later spaces would keep the old record.
        for (Space& space : next)
            changed = replaceUser(space.members, user, itself) || changed;
        if (changed)
            spaces.set(std::move(next));
    });
}

Future<Done> SocialStore::sendRequest(std::string username)
{
    if (sendingRequest.peek())
        co_return Done {};
    const std::uint64_t generation = m_generation;
    batch([&] {
        sendingRequest.set(true);
        requestError.set(std::nullopt);
        requestNotice.set(std::nullopt);
    });
    std::string path = "/friends/requests";
    nlohmann::json body = { { "username", username } };
    ApiResult<FriendRequestOutcome> outcome = decodeAnswer<FriendRequestOutcome>(co_await apiPost(path, body));
    // The flag is left alone here: clear() has already reset it, and a call from the new session
    // may have set it again.
    if (generation != m_generation)
        co_return Done {};
    if (!outcome.ok()) {
        fail(outcome.error(), sendingRequest);
        co_return Done {};
    }
    ApiResult<Done> loaded = co_await load();
    if (generation != m_generation)
        co_return Done {};
    if (!loaded.ok()) {
        fail(loaded.error(), sendingRequest);
        co_return Done {};
    }
    // Reached only after the reload, so the notice appears once the lists already reflect the
    // request.
    batch([&] {
        sendingRequest.set(false);
        requestNotice.set(outcome.value().autoAccepted() ? "Теперь вы друзья с " + username + "!" : "Заявка отправлена");
    });
    co_return Done {};
}

// The request leaves the list before the service answers. A successful post is followed by load(),
// which brings in the new friend; if either step fails in the same session, the snapshot goes
// back.
Future<Done> SocialStore::acceptRequest(std::string requestId)
{
    const std::uint64_t generation = m_generation;
    std::vector<FriendRequest> snapshot = incoming.peek();
    incoming.set(without(snapshot, requestId));
    std::string path = "/friends/requests/" + pathSegment(requestId) + "/accept";
    ApiResult<nlohmann::json> answer = co_await apiPost(path);
    bool accepted = answer.ok();
    if (accepted && generation == m_generation)
        accepted = (co_await load()).ok();
    if (!accepted && generation == m_generation)
        incoming.set(std::move(snapshot));
    co_return Done {};
}

// Works like acceptRequest but without a reload, since declining adds nobody to the friends list
// and the row is already gone.
Future<Done> SocialStore::declineRequest(std::string requestId)
{
    const std::uint64_t generation = m_generation;
    std::vector<FriendRequest> snapshot = incoming.peek();
    incoming.set(without(snapshot, requestId));
    std::string path = "/friends/requests/" + pathSegment(requestId) + "/decline";
    ApiResult<nlohmann::json> answer = co_await apiPost(path);
    if (!answer.ok() && generation == m_generation)
        incoming.set(std::move(snapshot));
    co_return Done {};
}

// Only the friends list is edited; the spaces, direct-message ones included, stay as they are
// until the next load().
Future<Done> SocialStore::removeFriend(std::string userId)
{
    const std::uint64_t generation = m_generation;
    std::vector<PublicUser> snapshot = friends.peek();
    friends.set(without(snapshot, userId));
    std::string path = "/friends/" + pathSegment(userId);
    ApiResult<nlohmann::json> answer = co_await apiDelete(path);
    if (!answer.ok() && generation == m_generation)
        friends.set(std::move(snapshot));
    co_return Done {};
}

// Separates "not known" from "not reported". With a status held only for user a, a gets that
// status and b gets "OFFLINE"; after forgetPresence() both get unknownPresence.
std::string SocialStore::shownPresence(const std::string& userId) const
{
    if (!presenceKnown.get())
        return unknownPresence;
    const auto& reported = presence.get();
    auto found = reported.find(userId);
    return found == reported.end() ? std::string("OFFLINE") : found->second;
}

// setPresence() does not raise presenceKnown again, so statuses merged later stay hidden behind
// unknownPresence until the flag is set.
void SocialStore::forgetPresence()
{
    batch([&] {
        presence.set({});
        presenceKnown.set(false);
    });
}

void SocialStore::setPresence(const std::string& userId, const std::string& status)
{
    setPresence(std::map<std::string, std::string> { { userId, status } });
}

// Merges rather than replaces: with a and b held, an update naming only b leaves a as it was. The
// whole map is set once, however many statuses come.
void SocialStore::setPresence(const std::map<std::string, std::string>& statuses)
{
    std::map<std::string, std::string> next = presence.peek();
    for (const auto& [userId, status] : statuses)
        next[userId] = status;
    presence.set(std::move(next));
}

void SocialStore::clearNotice()
{
    batch([&] {
        requestNotice.set(std::nullopt);
        requestError.set(std::nullopt);
    });
}

Future<std::optional<Space>> SocialStore::createSpace(std::string name)
{
    // busy is shared with createChannel and joinByInvite, so only one of the three runs at a time.
    if (busy.peek())
        co_return std::nullopt;
    const std::uint64_t generation = m_generation;
    batch([&] {
        busy.set(true);
        requestError.set(std::nullopt);
    });
    std::string path = "/spaces";
    nlohmann::json body = { { "name", trimText(name) } };
    ApiResult<Space> space = decodeAnswer<Space>(co_await apiPost(path, body));
    // Gathers a failed post and a failed reload into one result, so the generation check and the
    // error handling below are written once. The space is returned only when both steps succeeded.
    ApiResult<Done> outcome = Done {};
    if (space.ok())
        outcome = co_await load();
    else
        outcome = ApiResult<Done>::failure(space.error());
    if (generation != m_generation)
        co_return std::nullopt;
    if (!outcome.ok()) {
        fail(outcome.error(), busy);
        co_return std::nullopt;
    }
    busy.set(false);
    co_return std::move(space).value();
}

Future<Done> SocialStore::createChannel(std::string spaceId, std::string name, ChannelType type)
{
    if (busy.peek())
        co_return Done {};
    const std::uint64_t generation = m_generation;
    batch([&] {
        busy.set(true);
        requestError.set(std::nullopt);
    });
    std::string path = "/spaces/" + pathSegment(spaceId) + "/channels";
    nlohmann::json body = { { "name", trimText(name) }, { "type", type } };
    ApiResult<Done> outcome = co_await postThenLoad(std::move(path), std::move(body));
    if (generation != m_generation)
        co_return Done {};
    if (!outcome.ok())
        fail(outcome.error(), busy);
    else
        busy.set(false);
    co_return Done {};
}

// Changes no list, so it needs no reload, and it holds no guard flag, so the error is set directly
// instead of through fail().
Future<std::optional<std::string>> SocialStore::createInvite(std::string spaceId)
{
    const std::uint64_t generation = m_generation;
    std::string path = "/spaces/" + pathSegment(spaceId) + "/invites";
    nlohmann::json body = nlohmann::json::object();
    ApiResult<InviteCode> invite = decodeAnswer<InviteCode>(co_await apiPost(path, body));
    if (generation != m_generation)
        co_return std::nullopt;
    if (!invite.ok()) {
        requestError.set(RequestError { invite.error() });
        co_return std::nullopt;
    }
    co_return std::move(invite.value().code);
}

Future<JoinOutcome> SocialStore::joinByInvite(std::string code)
{
    if (busy.peek())
        co_return JoinOutcome {};
    const std::uint64_t generation = m_generation;
    batch([&] {
        busy.set(true);
        requestError.set(std::nullopt);
    });
    // Judged by the list as it stood when the user asked: the service announces a new member to
    // the space live, and the reload that starts may list the space before this answer arrives.
    std::vector<std::string> listedBefore;
    for (const Space& space : spaces.peek())
        listedBefore.push_back(space.id);
    std::string path = "/invites/" + pathSegment(trimText(code)) + "/accept";
    nlohmann::json body = nlohmann::json::object();
    ApiResult<nlohmann::json> answer = co_await apiPost(std::move(path), std::move(body));
    if (generation != m_generation)
        co_return JoinOutcome {};
    if (!answer.ok()) {
        fail(answer.error(), busy);
        co_return JoinOutcome {};
    }
    // An answer that does not decode as a space still counts as a join: the lists are reloaded,
    // but the outcome carries no space and joinedSpace is emptied.
    std::optional<Space> space;
    if (ApiResult<Space> decoded = decode<Space>(answer.value()); decoded.ok())
        space = std::move(decoded).value();
    // With s1 and s2 listed before, an answer naming s2 means AlreadyMember and needs no reload,
    // while s3 goes on to load() and Joined.
    if (space && std::find(listedBefore.begin(), listedBefore.end(), space->id) != listedBefore.end()) {
        busy.set(false);
        co_return JoinOutcome { JoinResult::AlreadyMember, std::move(space) };
    }
    ApiResult<Done> loaded = co_await load();
    if (generation != m_generation)
        co_return JoinOutcome {};
    if (!loaded.ok()) {
        fail(loaded.error(), busy);
        co_return JoinOutcome {};
    }
    batch([&] {
        busy.set(false);
        joinedSpace.set(space ? std::optional<std::string>(space->id) : std::nullopt);
    });
    co_return JoinOutcome { JoinResult::Joined, std::move(space) };
}

// Returns the failure of whichever step broke. It neither compares generations nor touches the
// flags; the caller does both.
Future<ApiResult<Done>> SocialStore::postThenLoad(std::string path, nlohmann::json body)
{
    ApiResult<nlohmann::json> answer = co_await apiPost(std::move(path), std::move(body));
    if (!answer.ok())
        co_return ApiResult<Done>::failure(answer.error());
    co_return co_await load();
}

// `guard` is the flag the caller raised, sendingRequest or busy. Batching shows the error and
// frees the flag in one update.
void SocialStore::fail(const ApiFailure& failure, Field<bool>& guard)
{
    batch([&] {
        requestError.set(RequestError { failure });
        guard.set(false);
    });
}

// Raising the generation is what keeps a load() still in flight from filling the emptied lists
// with the previous user's data. presenceKnown returns to true here, unlike in forgetPresence(),
// so with no statuses held everyone reads as "OFFLINE".
void SocialStore::clear()
{
    ++m_generation;
    batch([&] {
        friends.set({});
        incoming.set({});
        outgoing.set({});
        spaces.set({});
        presence.set({});
        presenceKnown.set(true);
        sendingRequest.set(false);
        requestError.set(std::nullopt);
        requestNotice.set(std::nullopt);
        busy.set(false);
        loaded.set(false);
        joinedSpace.set(std::nullopt);
    });
}

// One store for the whole process, built on the first call.
SocialStore& socialStore()
{
    static SocialStore store;
    return store;
}

}

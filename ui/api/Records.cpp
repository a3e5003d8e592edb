/*
 * Converts the service's records between nlohmann::json values and plain structs, one from_json
 * and to_json pair per type. The library finds these pairs by argument type, so a get<Message>()
 * reaches the pairs for its author, attachments, quote and reactions by itself. Reading throws a
 * json exception at the first member that doesn't fit, which leaves the target partly filled.
 * Writing builds a whole new object, with absent nullable members as null. The conversions share
 * no state, and a record's members may be read in any order.
 */
#include "api/Records.h"

#include "api/JsonMembers.h"

namespace tovik {

using nlohmann::json;

namespace {

using json_members::text;

std::optional<std::string> nullableText(const json& j, const char* key)
{
    return json_members::optional<std::string>(j, key);
}

// Both arms are made json because the conditional operator needs one common type.
template<class T>
json nullable(const std::optional<T>& value)
{
    return value ? json(*value) : json(nullptr);
}

// Throws the library's own type_error with 302, its id for a value of the wrong type, so an
// unknown word fails the same way as a number where text belongs. Being noreturn, it can close an
// else branch that assigns nothing.
[[noreturn]] void unknownValue(const json& j, const char* what)
{
    throw json::type_error::create(302, std::string("unknown ") + what + " value", &j);
}

}

// The match is exact and case-sensitive: "IDLE" gives Idle, "idle" gives none. It returns none
// instead of throwing, so each caller decides what an unknown word means; from_json below makes it
// an error.
std::optional<Presence> presenceFromText(const std::string& text)
{
    if (text == "ONLINE")
        return Presence::Online;
    if (text == "IDLE")
        return Presence::Idle;
    if (text == "DND")
        return Presence::Dnd;
    if (text == "OFFLINE")
        return Presence::Offline;
    return std::nullopt;
}

const char* presenceText(Presence presence)
{
    switch (presence) {
    case Presence::Online:
        return "ONLINE";
    case Presence::Idle:
        return "IDLE";
    case Presence::Dnd:
        return "DND";
    // Leaves the switch for the return below it, so a value outside the enumerators also yields
    // text and not a missing return.
    case Presence::Offline:
        break;
    }
    return "OFFLINE";
}

void from_json(const json& j, Presence& v)
{
    // A value that is not text throws here already; v is assigned only after the word is known, so
    // a failure leaves it as it was.
    auto presence = presenceFromText(j.get<std::string>());
    if (!presence)
        unknownValue(j, "presence");
    v = *presence;
}

void to_json(json& j, const Presence& v)
{
    j = presenceText(v);
}

void from_json(const json& j, ChannelType& v)
{
    auto value = j.get<std::string>();
    if (value == "TEXT")
        v = ChannelType::Text;
    else if (value == "VOICE")
        v = ChannelType::Voice;
    else
        unknownValue(j, "channel type");
}

void to_json(json& j, const ChannelType& v)
{
    // Everything but Voice is written as TEXT, so a new channel type needs its own arm here as
    // well as in from_json.
    j = v == ChannelType::Voice ? "VOICE" : "TEXT";
}

void from_json(const json& j, MessageState& v)
{
    auto value = j.get<std::string>();
    if (value == "SENDING")
        v = MessageState::Sending;
    else if (value == "WAITING")
        v = MessageState::Waiting;
    else if (value == "FAILED")
        v = MessageState::Failed;
    else
        unknownValue(j, "message state");
}

void to_json(json& j, const MessageState& v)
{
    // SENDING is the fallback arm; a new state has to be added before it, or it would be read back
    // as Sending.
    j = v == MessageState::Failed ? "FAILED" : v == MessageState::Waiting ? "WAITING" : "SENDING";
}

void from_json(const json& j, User& v)
{
    v.id = text(j, "id");
    v.username = text(j, "username");
    v.displayName = text(j, "displayName");
    v.avatarUrl = nullableText(j, "avatarUrl");
    v.statusText = nullableText(j, "statusText");
    v.email = text(j, "email");
}

void to_json(json& j, const User& v)
{
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
    // an array.
    j = json { { "id", v.id }, { "username", v.username }, { "displayName", v.displayName },
        { "avatarUrl", nullable(v.avatarUrl) }, { "statusText", nullable(v.statusText) }, { "email", v.email } };
}

void from_json(const json& j, PublicUser& v)
{
    v.id = text(j, "id");
    v.username = text(j, "username");
    v.displayName = text(j, "displayName");
    v.avatarUrl = nullableText(j, "avatarUrl");
    v.statusText = nullableText(j, "statusText");
}

void to_json(json& j, const PublicUser& v)
{
    j = json { { "id", v.id }, { "username", v.username }, { "displayName", v.displayName },
        { "avatarUrl", nullable(v.avatarUrl) }, { "statusText", nullable(v.statusText) } };
}

void from_json(const json& j, Channel& v)
{
    v.id = text(j, "id");
    v.name = text(j, "name");
    v.type = j.at("type").get<ChannelType>();
}

void to_json(json& j, const Channel& v)
{
    j = json { { "id", v.id }, { "name", v.name }, { "type", v.type } };
}

void from_json(const json& j, Space& v)
{
    v.id = text(j, "id");
    v.name = text(j, "name");
    v.isDm = j.at("isDm").get<bool>();
    // Both lists are required, and one member or channel that fails to read fails the whole space.
    v.members = j.at("members").get<std::vector<PublicUser>>();
    v.channels = j.at("channels").get<std::vector<Channel>>();
}

void to_json(json& j, const Space& v)
{
    j = json { { "id", v.id }, { "name", v.name }, { "isDm", v.isDm }, { "members", v.members }, { "channels", v.channels } };
}

void from_json(const json& j, Attachment& v)
{
    v.id = text(j, "id");
    v.name = text(j, "name");
    v.type = text(j, "type");
    // Takes a number only, not digits in quotes; a fraction would be cut, so 12.9 reads as 12.
    v.size = j.at("size").get<std::int64_t>();
    v.width = json_members::optional<int>(j, "width");
    v.height = json_members::optional<int>(j, "height");
}

void to_json(json& j, const Attachment& v)
{
    j = json { { "id", v.id }, { "name", v.name }, { "type", v.type }, { "size", v.size }, { "width", nullable(v.width) },
        { "height", nullable(v.height) } };
}

void from_json(const json& j, MessageQuote& v)
{
    v.id = text(j, "id");
    v.authorId = text(j, "authorId");
    v.author = j.at("author").get<PublicUser>();
    v.content = text(j, "content");
    v.stickerId = nullableText(j, "stickerId");
}

void to_json(json& j, const MessageQuote& v)
{
    j = json { { "id", v.id }, { "authorId", v.authorId }, { "author", v.author }, { "content", v.content },
        { "stickerId", nullable(v.stickerId) } };
}

void from_json(const json& j, Reaction& v)
{
    v.emoji = text(j, "emoji");
    v.userIds = j.at("userIds").get<std::vector<std::string>>();
}

void to_json(json& j, const Reaction& v)
{
    // The count is derived from the ids, so the two can't disagree: two ids give a count of 2.
    j = json { { "emoji", v.emoji }, { "count", v.userIds.size() }, { "userIds", v.userIds } };
}

// readMessageList promises the same outcome as this conversion, so a change to which members are
// required, or to how absence is read, must be made there too.
void from_json(const json& j, Message& v)
{
    v.id = text(j, "id");
    v.channelId = text(j, "channelId");
    v.authorId = text(j, "authorId");
    v.author = j.at("author").get<PublicUser>();
    v.content = text(j, "content");
    v.stickerId = nullableText(j, "stickerId");
    v.createdAt = text(j, "createdAt");
    v.editedAt = nullableText(j, "editedAt");
    // Absent and null both mean no attachments, but any other value that is not an array still
    // throws. The else branch empties the list because v may already hold an earlier message.
    auto attachments = j.find("attachments");
    if (attachments != j.end() && !attachments->is_null())
        v.attachments = attachments->get<std::vector<Attachment>>();
    else
        v.attachments.clear();
    v.replyTo = json_members::optional<MessageQuote>(j, "replyTo");
    auto reactions = json_members::optional<std::vector<Reaction>>(j, "reactions");
    // Assigned in either case, so reactions left in v from before don't survive an absent member.
    v.reactions = reactions ? std::move(*reactions) : std::vector<Reaction> {};
    v.clientTempId = nullableText(j, "clientTempId");
    auto state = j.find("state");
    if (state != j.end() && !state->is_null())
        v.state = state->get<MessageState>();
    else
        v.state.reset();
}

void to_json(json& j, const Message& v)
{
    // Replaces whatever j held; the optional members are added afterwards, since a braced list
    // can't leave one out.
    j = json { { "id", v.id }, { "channelId", v.channelId }, { "authorId", v.authorId }, { "author", v.author },
        { "content", v.content }, { "stickerId", nullable(v.stickerId) }, { "createdAt", v.createdAt },
        { "editedAt", nullable(v.editedAt) } };
    if (!v.attachments.empty())
        j["attachments"] = v.attachments;
    j["replyTo"] = v.replyTo ? json(*v.replyTo) : json(nullptr);
    // Written even when empty, as [], unlike attachments; both forms read back as an empty list.
    j["reactions"] = v.reactions;
    if (v.clientTempId)
        j["clientTempId"] = *v.clientTempId;
    if (v.state)
        j["state"] = *v.state;
}

void from_json(const json& j, FriendRequest& v)
{
    v.id = text(j, "id");
    v.user = j.at("user").get<PublicUser>();
}

void to_json(json& j, const FriendRequest& v)
{
    j = json { { "id", v.id }, { "user", v.user } };
}

void from_json(const json& j, TokenPair& v)
{
    v.accessToken = text(j, "accessToken");
    v.refreshToken = text(j, "refreshToken");
}

void to_json(json& j, const TokenPair& v)
{
    j = json { { "accessToken", v.accessToken }, { "refreshToken", v.refreshToken } };
}

void from_json(const json& j, AuthResult& v)
{
    v.accessToken = text(j, "accessToken");
    v.refreshToken = text(j, "refreshToken");
    v.user = j.at("user").get<User>();
}

void to_json(json& j, const AuthResult& v)
{
    j = json { { "accessToken", v.accessToken }, { "refreshToken", v.refreshToken }, { "user", v.user } };
}

void from_json(const json& j, FriendRequestLists& v)
{
    // An empty list must arrive as []; null or a missing member throws, unlike a message's
    // reactions.
    v.incoming = j.at("incoming").get<std::vector<FriendRequest>>();
    v.outgoing = j.at("outgoing").get<std::vector<FriendRequest>>();
}

void to_json(json& j, const FriendRequestLists& v)
{
    j = json { { "incoming", v.incoming }, { "outgoing", v.outgoing } };
}

void from_json(const json& j, FriendRequestOutcome& v)
{
    // Kept as text and not turned into an enum, so an unfamiliar status is no parse failure.
    v.status = text(j, "status");
}

void to_json(json& j, const FriendRequestOutcome& v)
{
    // Both pairs of braces matter: with only one, the library would make the array ["status",
    // value] instead of an object.
    j = json { { "status", v.status } };
}

void from_json(const json& j, InviteCode& v)
{
    v.code = text(j, "code");
}

void to_json(json& j, const InviteCode& v)
{
    j = json { { "code", v.code } };
}

void from_json(const json& j, VoiceGrant& v)
{
    v.url = text(j, "url");
    v.token = text(j, "token");
}

void to_json(json& j, const VoiceGrant& v)
{
    j = json { { "url", v.url }, { "token", v.token } };
}

}

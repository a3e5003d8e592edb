/*
 * Maps each realtime payload struct to and from JSON through the from_json/to_json overloads that
 * nlohmann::json finds by argument-dependent lookup, so get<T>() and json construction from a
 * struct end up here. Nested records such as Message and PublicUser go through their own
 * conversions in the same way. Readers fill the target member by member, so a mismatch thrown
 * midway leaves it partly assigned.
 */
#include "realtime/Events.h"

#include "api/JsonMembers.h"

namespace tovik {

using nlohmann::json;
using json_members::text;

void from_json(const json& j, ChannelRef& v)
{
    v.channelId = text(j, "channelId");
}

void to_json(json& j, const ChannelRef& v)
{
    // The doubled braces matter: a list of string-keyed pairs becomes an object, while json {
    // "channelId", id } would be a two-element array.
    j = json { { "channelId", v.channelId } };
}

void from_json(const json& j, SendMessageRequest& v)
{
    v.channelId = text(j, "channelId");
    v.content = text(j, "content");
    v.clientTempId = text(j, "clientTempId");
    v.stickerId = json_members::optional<std::string>(j, "stickerId");
    v.replyToId = json_members::optional<std::string>(j, "replyToId");
    // An absent list reads as an empty one, mirroring to_json, which omits an empty list, so a
    // request without uploads survives the round trip equal.
    v.attachmentIds = json_members::optional<std::vector<std::string>>(j, "attachmentIds").value_or(std::vector<std::string> {});
}

void to_json(json& j, const SendMessageRequest& v)
{
    j = json { { "channelId", v.channelId }, { "content", v.content }, { "clientTempId", v.clientTempId } };
    if (v.stickerId)
        j["stickerId"] = *v.stickerId;
    if (v.replyToId)
        j["replyToId"] = *v.replyToId;
    if (!v.attachmentIds.empty())
        j["attachmentIds"] = v.attachmentIds;
}

void from_json(const json& j, SendMessageAck& v)
{
    v.message = json_members::optional<Message>(j, "message");
    v.error = json_members::optional<std::string>(j, "error");
}

void to_json(json& j, const SendMessageAck& v)
{
    // Set explicitly so that an acknowledgement with neither member is written as {} and not null.
    j = json::object();
    if (v.message)
        j["message"] = *v.message;
    if (v.error)
        j["error"] = *v.error;
}

void from_json(const json& j, TypingUpdate& v)
{
    v.userId = text(j, "userId");
    // at() throws when the key is missing and get<bool>() when the value is not a JSON boolean; a
    // 1 is not taken for true.
    v.typing = j.at("typing").get<bool>();
}

void to_json(json& j, const TypingUpdate& v)
{
    j = json { { "userId", v.userId }, { "typing", v.typing } };
}

void from_json(const json& j, PresenceUpdate& v)
{
    v.userId = text(j, "userId");
    v.status = j.at("status").get<Presence>();
}

void to_json(json& j, const PresenceUpdate& v)
{
    j = json { { "userId", v.userId }, { "status", v.status } };
}

void from_json(const json& j, IncomingCall& v)
{
    v.channelId = text(j, "channelId");
    v.from = j.at("from").get<PublicUser>();
}

void to_json(json& j, const IncomingCall& v)
{
    j = json { { "channelId", v.channelId }, { "from", v.from } };
}

void from_json(const json& j, VoiceParticipants& v)
{
    v.channelId = text(j, "channelId");
    // One element that is not a string rejects the whole list; an empty array is valid.
    v.participants = j.at("participants").get<std::vector<std::string>>();
}

void to_json(json& j, const VoiceParticipants& v)
{
    j = json { { "channelId", v.channelId }, { "participants", v.participants } };
}

void from_json(const json& j, MessageDeleted& v)
{
    v.id = text(j, "id");
}

void to_json(json& j, const MessageDeleted& v)
{
    j = json { { "id", v.id } };
}

void from_json(const json& j, CallDeclined& v)
{
    v.by = text(j, "by");
}

void to_json(json& j, const CallDeclined& v)
{
    j = json { { "by", v.by } };
}

}

#pragma once

#include "api/Records.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The payloads that cross the realtime link, with their JSON mapping. Reading follows the
// service records: unknown members are ignored, a required member that is missing or of the
// wrong type is a mismatch (decode<T> from api/ApiClient.h turns it into a ParseError). Optional
// members that are none are left out when written, never sent as null.
namespace tovik {

namespace events {
// Sent.
inline constexpr const char* channelJoin = "channel:join";
inline constexpr const char* channelLeave = "channel:leave";
inline constexpr const char* messageSend = "message:send";
inline constexpr const char* typingStart = "typing:start";
inline constexpr const char* typingStop = "typing:stop";
inline constexpr const char* voiceJoin = "voice:join";
inline constexpr const char* voiceLeave = "voice:leave";
inline constexpr const char* callDecline = "call:decline";
// Received.
inline constexpr const char* messageNew = "message:new";
inline constexpr const char* messageUpdated = "message:updated";
inline constexpr const char* messageDeleted = "message:deleted";
inline constexpr const char* presenceUpdate = "presence:update";
inline constexpr const char* typingUpdate = "typing:update";
inline constexpr const char* callIncoming = "call:incoming";
inline constexpr const char* callCancelled = "call:cancelled";
inline constexpr const char* callDeclined = "call:declined";
inline constexpr const char* voiceSnapshot = "voice:snapshot";
inline constexpr const char* voiceParticipants = "voice:participants";
inline constexpr const char* friendRequestNew = "friend:request:new";
inline constexpr const char* friendAccepted = "friend:accepted";
inline constexpr const char* friendRemoved = "friend:removed";
inline constexpr const char* spaceUpdated = "space:updated";
// A user's public record changed (a name, a status): the record itself.
inline constexpr const char* userUpdated = "user:updated";
}

// {"channelId"}: the payload of channel:join/leave, typing:start/stop, voice:join/leave,
// call:decline and call:cancelled.
struct ChannelRef {
    std::string channelId;

    bool operator==(const ChannelRef&) const = default;
};

// The payload of "message:send".
struct SendMessageRequest {
    std::string channelId;
    std::string content;                  // trimmed; empty for a sticker
    std::string clientTempId;             // random version-4 UUID, kept across retries
    std::optional<std::string> stickerId; // only for a sticker
    std::optional<std::string> replyToId; // only for a reply: the message of the channel it answers
    std::vector<std::string> attachmentIds; // uploads sent with it, in order; left out when none

    bool operator==(const SendMessageRequest&) const = default;
};

// The acknowledgement of "message:send": the stored message, or a non-empty error code.
struct SendMessageAck {
    std::optional<Message> message;
    std::optional<std::string> error;

    bool operator==(const SendMessageAck&) const = default;
};

struct TypingUpdate {
    std::string userId;
    bool typing { false };

    bool operator==(const TypingUpdate&) const = default;
};

struct PresenceUpdate {
    std::string userId;
    Presence status { Presence::Offline };

    bool operator==(const PresenceUpdate&) const = default;
};

struct IncomingCall {
    std::string channelId; // the voice channel the caller is in
    PublicUser from;

    bool operator==(const IncomingCall&) const = default;
};

// Voice channel id → the ids of the users in it, in the service's order.
using OccupancyMap = std::map<std::string, std::vector<std::string>>;

struct VoiceParticipants {
    std::string channelId;
    std::vector<std::string> participants;

    bool operator==(const VoiceParticipants&) const = default;
};

struct MessageDeleted {
    std::string id;

    bool operator==(const MessageDeleted&) const = default;
};

struct CallDeclined {
    std::string by; // display name of the user who declined

    bool operator==(const CallDeclined&) const = default;
};

void from_json(const nlohmann::json& j, ChannelRef& v);
void to_json(nlohmann::json& j, const ChannelRef& v);
void from_json(const nlohmann::json& j, SendMessageRequest& v);
void to_json(nlohmann::json& j, const SendMessageRequest& v);
void from_json(const nlohmann::json& j, SendMessageAck& v);
void to_json(nlohmann::json& j, const SendMessageAck& v);
void from_json(const nlohmann::json& j, TypingUpdate& v);
void to_json(nlohmann::json& j, const TypingUpdate& v);
void from_json(const nlohmann::json& j, PresenceUpdate& v);
void to_json(nlohmann::json& j, const PresenceUpdate& v);
void from_json(const nlohmann::json& j, IncomingCall& v);
void to_json(nlohmann::json& j, const IncomingCall& v);
void from_json(const nlohmann::json& j, VoiceParticipants& v);
void to_json(nlohmann::json& j, const VoiceParticipants& v);
void from_json(const nlohmann::json& j, MessageDeleted& v);
void to_json(nlohmann::json& j, const MessageDeleted& v);
void from_json(const nlohmann::json& j, CallDeclined& v);
void to_json(nlohmann::json& j, const CallDeclined& v);

}

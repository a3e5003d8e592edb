#pragma once

#include <nlohmann/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The records of the service's JSON interface. Reading: members this program does not know are
// ignored; a required member that is missing or of the wrong type is a parse failure (decode<T>
// turns it into a ParseError). Nullable members (text or null) read absent and null alike as none
// and are written as null. Members that only this program sets (a message's clientTempId and
// state) are left out when none, never written as null. Identifiers are opaque text. Points in
// time keep their text; parse them with api/Time.h.
namespace tovik {

struct User {
    std::string id;
    std::string username;
    std::string displayName;
    std::optional<std::string> avatarUrl;  // nullable
    std::optional<std::string> statusText; // nullable
    std::string email;

    bool operator==(const User&) const = default;
};

struct PublicUser {
    std::string id;
    std::string username;
    std::string displayName;
    std::optional<std::string> avatarUrl;  // nullable
    std::optional<std::string> statusText; // nullable

    bool operator==(const PublicUser&) const = default;
};

enum class Presence { Online, Idle, Dnd, Offline };
// "ONLINE", "IDLE", "DND", "OFFLINE"; none for any other text.
std::optional<Presence> presenceFromText(const std::string& text);
const char* presenceText(Presence presence);

enum class ChannelType { Text, Voice };

struct Channel {
    std::string id;
    std::string name;
    ChannelType type { ChannelType::Text };

    bool operator==(const Channel&) const = default;
};

struct Space {
    std::string id;
    std::string name;
    bool isDm { false };
    std::vector<PublicUser> members;
    std::vector<Channel> channels;

    bool operator==(const Space&) const = default;
};

// A file sent with a message: its name as the uploader's program gave it (shown, and offered when
// saving), its type, its size in bytes and, for a picture the service could read, its upright size
// in pixels (none for any other file). Its bytes are read from the service by id.
struct Attachment {
    std::string id;
    std::string name;
    std::string type;
    std::int64_t size { 0 };
    std::optional<int> width;  // nullable
    std::optional<int> height; // nullable

    bool isPicture() const { return width && height && *width > 0 && *height > 0; }
    bool operator==(const Attachment&) const = default;
};

// Sending: the first attempt, on a connected link, within its acknowledgement wait. Waiting: in
// the outbox, not confirmed yet (typed while the link was down, or its acknowledgement did not
// come: it may well be stored, and goes again under the same clientTempId). Failed: the service
// refused it.
enum class MessageState { Sending, Waiting, Failed };

// The start of the message a reply answers, as the reply carries it.
struct MessageQuote {
    std::string id;
    std::string authorId;
    PublicUser author;
    std::string content;                  // its first 200 characters; empty for a sticker
    std::optional<std::string> stickerId; // nullable

    bool operator==(const MessageQuote&) const = default;
};

// One emoji given to a message, by whom in the order they gave it. Absent members of a message
// read as none; the service's `count` is the number of users and is not read.
struct Reaction {
    std::string emoji;
    std::vector<std::string> userIds;

    bool operator==(const Reaction&) const = default;
};

struct Message {
    std::string id;
    std::string channelId;
    std::string authorId;
    PublicUser author;
    std::string content;
    std::optional<std::string> stickerId;    // nullable
    std::string createdAt;                   // point in time
    std::optional<std::string> editedAt;     // nullable point in time
    std::vector<Attachment> attachments;     // absent reads as none
    std::optional<MessageQuote> replyTo;     // nullable: not a reply, or what it answered is gone
    std::vector<Reaction> reactions;         // absent reads as none
    std::optional<std::string> clientTempId; // set by this program only; left out when none
    std::optional<MessageState> state;       // set by this program only; left out when none

    bool operator==(const Message&) const = default;
};

struct FriendRequest {
    std::string id;
    PublicUser user;

    bool operator==(const FriendRequest&) const = default;
};

struct TokenPair {
    std::string accessToken;
    std::string refreshToken;

    bool operator==(const TokenPair&) const = default;
};

struct AuthResult {
    std::string accessToken;
    std::string refreshToken;
    User user;

    bool operator==(const AuthResult&) const = default;
};

struct FriendRequestLists {
    std::vector<FriendRequest> incoming;
    std::vector<FriendRequest> outgoing;

    bool operator==(const FriendRequestLists&) const = default;
};

struct FriendRequestOutcome {
    std::string status; // "AUTO_ACCEPTED": friends at once; anything else: the request was sent

    bool autoAccepted() const { return status == "AUTO_ACCEPTED"; }
    bool operator==(const FriendRequestOutcome&) const = default;
};

struct InviteCode {
    std::string code;

    bool operator==(const InviteCode&) const = default;
};

struct VoiceGrant {
    std::string url;
    std::string token;

    bool operator==(const VoiceGrant&) const = default;
};

void from_json(const nlohmann::json& j, User& v);
void to_json(nlohmann::json& j, const User& v);
void from_json(const nlohmann::json& j, PublicUser& v);
void to_json(nlohmann::json& j, const PublicUser& v);
void from_json(const nlohmann::json& j, Presence& v);
void to_json(nlohmann::json& j, const Presence& v);
void from_json(const nlohmann::json& j, ChannelType& v);
void to_json(nlohmann::json& j, const ChannelType& v);
void from_json(const nlohmann::json& j, Channel& v);
void to_json(nlohmann::json& j, const Channel& v);
void from_json(const nlohmann::json& j, Space& v);
void to_json(nlohmann::json& j, const Space& v);
void from_json(const nlohmann::json& j, Attachment& v);
void to_json(nlohmann::json& j, const Attachment& v);
void from_json(const nlohmann::json& j, MessageState& v);
void to_json(nlohmann::json& j, const MessageState& v);
void from_json(const nlohmann::json& j, MessageQuote& v);
void to_json(nlohmann::json& j, const MessageQuote& v);
void from_json(const nlohmann::json& j, Reaction& v);
void to_json(nlohmann::json& j, const Reaction& v);
void from_json(const nlohmann::json& j, Message& v);
void to_json(nlohmann::json& j, const Message& v);
void from_json(const nlohmann::json& j, FriendRequest& v);
void to_json(nlohmann::json& j, const FriendRequest& v);
void from_json(const nlohmann::json& j, TokenPair& v);
void to_json(nlohmann::json& j, const TokenPair& v);
void from_json(const nlohmann::json& j, AuthResult& v);
void to_json(nlohmann::json& j, const AuthResult& v);
void from_json(const nlohmann::json& j, FriendRequestLists& v);
void to_json(nlohmann::json& j, const FriendRequestLists& v);
void from_json(const nlohmann::json& j, FriendRequestOutcome& v);
void to_json(nlohmann::json& j, const FriendRequestOutcome& v);
void from_json(const nlohmann::json& j, InviteCode& v);
void to_json(nlohmann::json& j, const InviteCode& v);
void from_json(const nlohmann::json& j, VoiceGrant& v);
void to_json(nlohmann::json& j, const VoiceGrant& v);

}

#pragma once

#include "api/Records.h"
#include "base/Future.h"
#include "base/Reactive.h"
#include "base/Result.h"
#include "platform/Timers.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// A message as the open conversation lists it: the service's record, plus, on this user's own
// messages, the clientTempId chosen when sending and, until confirmed, the sending state.
using ChatMessage = Message;

// How long a typing flag stays up without a newer update for that user.
inline constexpr std::int64_t typingExpiryMs = 5000;

// The open conversation holds at most its latest heldMessageLimit messages, and drops older ones
// while they take more than heldMessageBytes (the latest one stays whatever its size): a channel
// left open all day, or a service that floods it, costs bounded memory. Ten times a history
// answer: the reader still scrolls far back through what arrived live.
inline constexpr std::size_t heldMessageLimit = 1000;
inline constexpr std::size_t heldMessageBytes = 8 * 1024 * 1024;
// About what a message takes in memory, for the bounds above.
std::size_t messageFootprint(const Message& message);

// The one open conversation: which channel, its messages, whether its history is still loading,
// and who is typing in it. Sent messages are listed at once and confirmed or marked failed when
// the service answers. Operations never fail towards views: outcomes land in the fields.
//
// Beyond the plain merge by id, the list never shows one message twice and never loses one:
// - the service's copy of this user's own message (live or in the history) is recognised by the
//   clientTempId it echoes, so it takes no second place beside the entry being sent;
// - messages sent or received while the history is loading are kept when the history arrives;
// - the acknowledgement decides an entry's state: a confirmation always applies, a failure only
//   to an entry still being sent (a copy already confirmed by the service stays confirmed).
class ChannelStore {
public:
    ChannelStore() = default;
    ChannelStore(const ChannelStore&) = delete;
    ChannelStore& operator=(const ChannelStore&) = delete;

    Field<std::optional<std::string>> channelId;
    Field<std::vector<ChatMessage>> messages;
    Field<std::map<std::string, bool>> typingUsers;
    Field<bool> loading { false };

    // Leaves the previous channel's live feed (when it differs), joins this one's and reads its
    // history; an answer that comes after another channel was opened is dropped.
    Future<Done> openChannel(std::string id);
    // Sends text (trimmed; nothing when empty) or, with a sticker id, a sticker with empty text.
    // `author` is the signed-in user.
    Future<Done> send(std::string text, PublicUser author, std::optional<std::string> stickerId = std::nullopt);
    // Sends a failed message again under the same clientTempId. `author` is not needed: the entry
    // keeps its own.
    Future<Done> retry(std::string clientTempId, PublicUser author);
    // Removes the message from the list; the service hears nothing of it.
    void discard(const std::string& clientTempId);

    // "message:new" and "message:updated": appended when it belongs to the open channel and is not
    // listed yet. Messages of any other channel are not kept: opening one reads its history.
    void applyIncoming(const Message& message);
    // As many in one change, in their order; costs one pass over the list however many come.
    void applyIncoming(const std::vector<Message>& incoming);
    // "user:updated": the listed messages of that author carry the new record.
    void applyAuthor(const PublicUser& author);
    // "message:deleted": removed wherever it is listed.
    void applyDeleted(const std::string& messageId);
    // "typing:update": a true flag falls back to false after typingExpiryMs without a newer update.
    void setTyping(const std::string& userId, bool typing);
    // As many users' flags in one change.
    void setTyping(const std::map<std::string, bool>& flags);

    // Forgets everything: no open channel, no messages, no typing flags, no pending expiry. Run
    // when a signed-in period ends; answers still on their way find nothing to change.
    void clear();

private:
    Future<Done> deliver(std::string clientTempId, Message entry);
    void confirm(const std::string& clientTempId, Message stored);
    void markFailed(const std::string& clientTempId);
    void startTypingExpiry(const std::string& userId);

    // Counts openings (and clears): a history answer applies only to the opening that asked.
    std::uint64_t m_opening { 0 };
    // Shared by every channel: a flag raised in one channel expires in whatever channel is open.
    std::map<std::string, std::unique_ptr<Timer>> m_typingTimers;
};

// The process's channel store.
ChannelStore& channelStore();

}

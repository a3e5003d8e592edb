#pragma once

#include "api/Records.h"
#include "base/Future.h"
#include "base/Reactive.h"
#include "base/Result.h"
#include "chat/Outbox.h"
#include "chat/RecentConversations.h"
#include "platform/Timers.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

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

// Catching up after the link was away: pages of catchUpPageSize messages are read on from the
// confirmed message catchUpRecheckCount confirmed ones before the end (so that the latest ones are
// read again, and one deleted meanwhile goes), until a page is not full; at most catchUpMaxPages
// of them, as more than the list holds was missed then, and the latest messages are read afresh.
inline constexpr std::size_t catchUpPageSize = 100;
inline constexpr std::size_t catchUpRecheckCount = 50;
inline constexpr std::size_t catchUpMaxPages = heldMessageLimit / catchUpPageSize;

// A history answer (and a page read on from a message) holds at most this many messages: the
// service's default page, which the first read of a channel gets. A full answer may have more
// beyond it.
inline constexpr std::size_t historyPageSize = 100;
// How long a message jumped to stays marked.
inline constexpr std::int64_t foundHighlightMs = 2000;

// A page read on from a message (ChannelStore's own reads): its messages, confirmed and settled in
// the outbox; none when the read failed, `gone` when the message read from no longer exists;
// `current` false when the list was opened afresh (or cleared) meanwhile.
struct PageRead {
    std::optional<std::vector<Message>> page;
    bool gone { false };
    bool current { true };
};

// The one open conversation: which channel, its messages, whether its history is still loading,
// and who is typing in it. Sent messages are listed at once and go through the outbox (Outbox.h),
// whose state each one shows until the service confirms it: sending, waiting, or refused.
// Operations never fail towards views: outcomes land in the fields.
//
// Beyond the plain merge by id, the list never shows one message twice and never loses one:
// - the service's copy of this user's own message (live, in the history or in a catch-up) is
//   recognised by the clientTempId it echoes: it confirms the entry being sent in its place (and
//   the outbox lets it go) rather than taking a second place beside it;
// - messages sent or received while the history is loading are kept when the history arrives,
//   and the outbox's entries for the channel follow the history, in the order typed;
// - a confirmation always applies; a waiting entry never turns failed unless the service refused it.
class ChannelStore {
public:
    explicit ChannelStore(Outbox& outbox = tovik::outbox());
    ChannelStore(const ChannelStore&) = delete;
    ChannelStore& operator=(const ChannelStore&) = delete;

    Field<std::optional<std::string>> channelId;
    Field<std::vector<ChatMessage>> messages;
    Field<std::map<std::string, bool>> typingUsers;
    Field<bool> loading { false };
    // The message the next send answers (its quote, as the reply will carry it); none when the
    // composer is not replying. Another channel's opening or a send puts it away.
    Field<std::optional<MessageQuote>> replyingTo;

    // The list is a window onto the channel's history: the service holds messages before its first
    // one (`olderExists`), and after its last one (`newerExists`: the window was opened at a message
    // of the past and has not been read down to the end yet). While it does not reach the end, live
    // messages are not listed; they are read with the page that reaches it, where the list joins
    // the live conversation again. One page at a time in each direction.
    Field<bool> olderExists { false };
    Field<bool> newerExists { false };
    Field<bool> loadingOlder { false };
    Field<bool> loadingNewer { false };
    // Bumped in the same change as a page read on up or down joins the list: the list's reader
    // asked for it, so nothing is scrolled to the end for it.
    Field<std::uint64_t> pagesJoined { 0 };
    // The message the channel was opened at, for foundHighlightMs after its page arrived.
    Field<std::optional<std::string>> found;

    // Leaves the previous channel's live feed (when it differs), joins this one's and reads its
    // history; an answer that comes after another channel was opened is dropped. The channel left
    // is remembered when its list reaches the live end (RecentConversations.h); a remembered one
    // is listed at once from memory (in a change of its own after the one that starts loading, as
    // a history answer would be) and then caught up (catchUp) rather than read afresh.
    Future<Done> openChannel(std::string id);
    // Opens the channel (as openChannel does) at one of its messages: the page around it, with that
    // message `found`. A message the service no longer has opens the channel at its end. A
    // remembered channel is read afresh all the same, and remembered no more.
    Future<Done> openChannelAt(std::string id, std::string messageId);
    // Reads the page before the first listed message, or after the last, onto the list; nothing
    // while one is under way or there is none. The list keeps heldMessageLimit messages: a page
    // read on at one end lets as many go at the other.
    Future<Done> loadOlder();
    Future<Done> loadNewer();
    // Back to the channel's latest messages, and the live conversation, from a window of the past.
    Future<Done> jumpToLatest();

    // Sends text (trimmed) with the uploaded `attachments`, or, with a sticker id, a sticker with
    // empty text, through the outbox: sending at once on a connected link, waiting otherwise;
    // nothing when there is neither text nor sticker nor attachment. `author` is the signed-in
    // user. A send while replying answers that message, and the reply is put away. Sent from a
    // window of the past, the list goes back to the latest messages, where the new one stands.
    void send(std::string text, PublicUser author, std::optional<std::string> stickerId = std::nullopt,
        std::vector<Attachment> attachments = {});
    // Sends a message the service refused again under the same clientTempId. `author` is not
    // needed: the entry keeps its own.
    void retry(std::string clientTempId, PublicUser author);
    // Removes a message the service refused from the list and the outbox; the service hears
    // nothing of it. A message still waiting is not removed: it may well be stored already.
    void discard(const std::string& clientTempId);

    // The link is back: reads what the open channel missed meanwhile (catchUpPageSize pages on
    // from where the list stands, see above) and merges it in as it comes, in the service's order,
    // nothing doubled, a message deleted meanwhile gone, no loading notice. True once caught up
    // (or when there is nothing to catch up: no channel open, its history still loading, another
    // channel opened meanwhile); false when a read failed.
    Future<bool> catchUp();

    // Replying to a listed message of the open channel (another reply replaces it), and putting
    // the reply away.
    void replyTo(const Message& message);
    void cancelReply();

    // The author's new text for a confirmed message: true once the service saved it (the list
    // shows it then), false when it refused or could not be reached (the list is as it was). Empty
    // text is not sent and is false, unless the message carries files, which then stand alone.
    Future<bool> editMessage(std::string messageId, std::string text);
    // Deletes a confirmed message for everyone: it leaves the list at once, and comes back to its
    // place if the service refuses (one already gone there stays gone).
    void deleteMessage(std::string messageId);
    // Gives the emoji to the message or takes it back, as `ownUserId` has it now: shown at once,
    // the service's record when it answers, undone when it refuses. While a newer toggle of the
    // same message is on its way, an older answer changes nothing.
    void toggleReaction(std::string messageId, std::string emoji, std::string ownUserId);
    // Reads back through the open channel's history, page by page, until the message is listed:
    // true once it is, false when it is not the channel's (any more) or reading failed. A message
    // further back than the list can hold is reached by reading the page around it instead.
    Future<bool> revealMessage(std::string messageId);

    // "message:new": appended when it belongs to the open channel and is not listed yet. Messages
    // of a remembered channel join its remembered list; those of any other are not kept: opening
    // one reads its history. The live events below change the remembered lists alike.
    void applyIncoming(const Message& message);
    // As many in one change, in their order; costs one pass over the list however many come.
    void applyIncoming(const std::vector<Message>& incoming);
    // "message:updated": a listed message takes the new record in place (keeping its clientTempId),
    // and the replies listed that quote it follow its text. One not listed is not added.
    void applyUpdated(const std::vector<Message>& updated);
    // "user:updated": the listed messages of that author carry the new record, and so do the
    // quotes of that author's messages.
    void applyAuthor(const PublicUser& author);
    // "message:deleted": removed wherever it is listed; the replies listed that quote it quote
    // nothing any more.
    void applyDeleted(const std::string& messageId);
    // "typing:update": a true flag falls back to false after typingExpiryMs without a newer update.
    void setTyping(const std::string& userId, bool typing);
    // As many users' flags in one change.
    void setTyping(const std::map<std::string, bool>& flags);

    // Forgets everything: no open channel, no messages, no remembered channels, no typing flags,
    // no pending expiry. Run when a signed-in period ends; answers still on their way find nothing
    // to change.
    void clear();

private:
    void confirm(const std::string& clientTempId, Message stored);
    void applyState(const std::string& clientTempId, MessageState state);
    // This user's messages among `stored` (the service's records) leave the outbox.
    void settleOwn(const std::vector<Message>& stored);
    void startTypingExpiry(const std::string& userId);
    // Reads a first page of a channel (`query` after "/messages"; around the message `around` when
    // given) in place of the list: of `opened` (leaving the previous channel's live feed, joining
    // its one), or of the open channel.
    Future<Done> readWindow(std::optional<std::string> opened, std::string query, std::optional<std::string> around);
    // The list and its bounds after a page that reaches the channel's end: what arrived live
    // meanwhile and what waits in the outbox for it follow, and the list is live again.
    std::vector<ChatMessage> joinLive(std::vector<Message> page);
    // The page of historyPageSize on from `anchorId` of `channel`, "before" or "after" it.
    Future<PageRead> readPageFrom(std::string channel, const char* direction, std::string anchorId);
    // The list, its oldest messages let go beyond the held bounds.
    void setHeldTail(std::vector<ChatMessage> list);

    Outbox& m_outbox;
    // The latest reaction toggle of each message, so that an older answer does not undo a newer one.
    std::map<std::string, std::uint64_t> m_reactionToggles;
    std::uint64_t m_nextToggle { 0 };
    // Counts openings (and clears): a history answer applies only to the opening that asked.
    std::uint64_t m_opening { 0 };
    // Counts catch-ups: an answer applies only to the latest one.
    std::uint64_t m_catchUp { 0 };
    // Shared by every channel: a flag raised in one channel expires in whatever channel is open.
    std::map<std::string, std::unique_ptr<Timer>> m_typingTimers;
    // Messages of the open channel that arrived live while the list did not reach the end, in
    // arrival order: the page that reaches the end may have been read before they were stored.
    std::vector<Message> m_arrivedMeanwhile;
    Timer m_foundExpiry;
    RecentConversations m_recent;
};

// The process's channel store.
ChannelStore& channelStore();

}

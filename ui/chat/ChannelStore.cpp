/*
 * Keeps the open conversation's state in reactive fields and moves it by copy, edit and set: a
 * method peeks at the list, changes its own copy and publishes that once. A sent entry is listed
 * first and then handed to deliver, whose answer leads to confirm or markFailed, both of which
 * find the entry again by its clientTempId because the list may have changed during the wait. Live
 * events enter through applyIncoming, applyDeleted and setTyping. The m_opening counter ties a
 * history answer to the opening that asked for it.
 */
#include "chat/ChannelStore.h"

#include "api/ApiClient.h"
#include "api/MessageListReader.h"
#include "api/Time.h"
#include "platform/Platform.h"
#include "realtime/Events.h"
#include "realtime/LinkSlot.h"
#include "session/TextRules.h"

#include <algorithm>
#include <utility>

namespace tovik {

namespace {

// Both ids must be present, since two empty optionals would otherwise compare equal and make
// unrelated messages look the same. The author is compared too, because the id is chosen by the
// sender's program and means nothing across users.
bool sameClientTempId(const Message& a, const Message& b)
{
    return a.clientTempId && b.clientTempId && *a.clientTempId == *b.clientTempId && a.authorId == b.authorId;
}

// Only this program sets a sending state; whatever comes from the service is confirmed.
Message confirmed(Message message)
{
    // An empty state is what stands for confirmed, so a state carried in the record must not
    // survive here.
    message.state.reset();
    return message;
}

// The history answer, then what was listed since the channel was opened (sent or received while
// the answer was on its way) unless the answer already holds it.
std::vector<ChatMessage> mergeHistory(std::vector<Message> history, const std::vector<ChatMessage>& listed)
{
    for (Message& message : history)
        message.state.reset();
    if (listed.empty())
        return history;
    // What was listed is a few entries at most; the answer may hold thousands.
    std::vector<bool> held(listed.size(), false);
    // Marks the listed entries the answer already holds, by service id or by sender's temporary
    // id. With history [m1, m2] and listed [temp:x, m3], where m2 echoes x, temp:x is held and m3
    // is not, so the result is [m1, m2, m3].
    for (const Message& message : history) {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (!held[i] && (listed[i].id == message.id || sameClientTempId(message, listed[i])))
                held[i] = true;
        }
    }
    history.reserve(history.size() + listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // Leftovers go to the end in their listed order and keep their state, so an entry still
        // being sent stays so.
        if (!held[i])
            history.push_back(listed[i]);
    }
    return history;
}

}

Future<Done> ChannelStore::openChannel(std::string id)
{
    RealtimeLink* link = currentRealtimeLink();
    // A copy, because channelId is overwritten below; peek keeps a calling effect from subscribing
    // to the channel.
    std::optional<std::string> previous = channelId.peek();
    if (link && previous && *previous != id)
        link->emit(events::channelLeave, ChannelRef { *previous });

    // Taken before the wait: a later openChannel or clear raises the counter, so this call sees a
    // mismatch when it resumes.
    std::uint64_t opening = ++m_opening;
    // One batch, so no effect sees the new channel id beside the old channel's messages. The list
    // is emptied even when the same channel is opened again.
    batch([&] {
        channelId.set(id);
        loading.set(true);
        messages.set({});
        typingUsers.set({});
    });
    // Joining comes before the history request, so live messages can be listed while the answer is
    // on its way; mergeHistory then joins the two.
    if (link)
        link->emit(events::channelJoin, ChannelRef { id });

    std::string path = "/channels/" + pathSegment(id) + "/messages";
    ApiResult<std::string> answer = co_await apiGetText(std::move(path));
    // A superseded call leaves loading alone as well, since that flag now belongs to the newer
    // opening or was lowered by clear.
    if (opening != m_opening)
        co_return Done {};
    // A failed read looks like an empty conversation.
    std::vector<Message> history;
    if (answer.ok()) {
        if (auto read = readMessageList(answer.value()))
            history = std::move(*read);
    }
    batch([&] {
        // Reads the list as it is now, after the wait, and so picks up whatever was added since
        // the reset above. After a failed read this keeps those entries over an empty history.
        messages.set(mergeHistory(std::move(history), messages.peek()));
        loading.set(false);
    });
    co_return Done {};
}

Future<Done> ChannelStore::send(std::string text, PublicUser author, std::optional<std::string> stickerId)
{
    std::string content = trimText(text);
    const std::optional<std::string>& open = channelId.peek();
    // Without an open channel there is nowhere to send. Empty text is allowed when a sticker id is
    // given.
    if (!open || (content.empty() && !stickerId))
        co_return Done {};

    std::string clientTempId = platform().random.uuidV4();
    ChatMessage entry;
    // A placeholder id until confirm swaps in the stored record. The bare uuid is what travels to
    // the service and what later lookups use.
    entry.id = "temp:" + clientTempId;
    entry.channelId = *open;
    entry.authorId = author.id;
    entry.author = PublicUser { author.id, author.username, author.displayName, author.avatarUrl, std::nullopt };
    entry.content = std::move(content);
    entry.stickerId = std::move(stickerId);
    entry.createdAt = formatIsoTime(platform().timers.now());
    entry.clientTempId = clientTempId;
    entry.state = MessageState::Sending;

    // The entry is listed before the wait below, so the message shows at once, and deliver gets
    // its own copy that list changes cannot touch.
    std::vector<ChatMessage> next = messages.peek();
    next.push_back(entry);
    messages.set(std::move(next));
    co_await deliver(std::move(clientTempId), std::move(entry));
    co_return Done {};
}

Future<Done> ChannelStore::retry(std::string clientTempId, PublicUser)
{
    // Works on a copy, so returning early for an unknown or unfailed entry publishes nothing.
    std::vector<ChatMessage> next = messages.peek();
    auto found = std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    // Only a failed entry is sent again: one attempt at a time.
    if (found == next.end() || found->state != MessageState::Failed)
        co_return Done {};
    found->state = MessageState::Sending;
    // Copied before next is moved away, because found points into next.
    ChatMessage entry = *found;
    messages.set(std::move(next));
    co_await deliver(clientTempId, std::move(entry));
    co_return Done {};
}

Future<Done> ChannelStore::deliver(std::string clientTempId, Message entry)
{
    // Built from the entry alone, so a retry repeats the original channel, text and sticker even
    // if another channel is open by now.
    SendMessageRequest request { entry.channelId, entry.content, clientTempId, entry.stickerId };
    nlohmann::json payload = request;
    Result<nlohmann::json, std::string> outcome = co_await emitAcked(events::messageSend, payload);
    if (!outcome.ok()) {
        markFailed(clientTempId);
        co_return Done {};
    }
    ApiResult<SendMessageAck> ack = decode<SendMessageAck>(outcome.value());
    // An acknowledgement without a message counts as a failure: there would be no record to put in
    // the entry's place.
    if (!ack.ok() || !ack.value().message) {
        markFailed(clientTempId);
        co_return Done {};
    }
    confirm(clientTempId, std::move(*ack.value().message));
    co_return Done {};
}

// Puts the stored record in the sending entry's position and drops other entries with the same
// service id. For example, [temp:x, m5, m6] confirmed as m5 becomes [m5, m6].
void ChannelStore::confirm(const std::string& clientTempId, Message stored)
{
    const std::vector<ChatMessage>& listed = messages.peek();
    auto found = std::find_if(listed.begin(), listed.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    // Another channel was opened (or the message discarded) while the answer was on its way.
    if (found == listed.end())
        return;
    stored = confirmed(std::move(stored));
    // Set again from the argument, so the entry can still be found by this id whatever the answer
    // carried.
    stored.clientTempId = clientTempId;
    std::vector<ChatMessage> next;
    next.reserve(listed.size());
    for (auto it = listed.begin(); it != listed.end(); ++it) {
        if (it == found)
            next.push_back(stored);
        else if (it->id != stored.id)
            next.push_back(*it);
    }
    // Published last: listed and found refer to the field's own value, which this replaces.
    messages.set(std::move(next));
}

void ChannelStore::markFailed(const std::string& clientTempId)
{
    std::vector<ChatMessage> next = messages.peek();
    auto found = std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) {
        // The state check keeps a late failure from overwriting an entry that the loaded history
        // has already replaced with the service's copy.
        return m.clientTempId == clientTempId && m.state == MessageState::Sending;
    });
    if (found == next.end())
        return;
    found->state = MessageState::Failed;
    messages.set(std::move(next));
}

// An acknowledgement that arrives after this finds no entry, and confirm and markFailed then
// return without a change.
void ChannelStore::discard(const std::string& clientTempId)
{
    std::vector<ChatMessage> next = messages.peek();
    auto end = std::remove_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    if (end == next.end())
        return;
    next.erase(end, next.end());
    messages.set(std::move(next));
}

void ChannelStore::applyIncoming(const Message& message)
{
    const std::optional<std::string>& open = channelId.peek();
    if (!open || message.channelId != *open)
        return;
    // For a message already listed, the entry stays as it is and nothing is published; an own
    // message still being sent waits for its acknowledgement.
    const std::vector<ChatMessage>& listed = messages.peek();
    bool known = std::any_of(listed.begin(), listed.end(), [&](const ChatMessage& m) {
        return m.id == message.id || sameClientTempId(m, message);
    });
    if (known)
        return;
    std::vector<ChatMessage> next = listed;
    next.push_back(confirmed(message));
    messages.set(std::move(next));
}

void ChannelStore::applyDeleted(const std::string& messageId)
{
    std::vector<ChatMessage> next = messages.peek();
    auto end = std::remove_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    // Nothing matched, so the field is not set and its readers are not woken.
    if (end == next.end())
        return;
    next.erase(end, next.end());
    messages.set(std::move(next));
}

void ChannelStore::setTyping(const std::string& userId, bool typing)
{
    // Drops the user's earlier timer first, so a newer update restarts the full wait and a false
    // flag has no expiry pending.
    m_typingTimers.erase(userId);
    if (typing) {
        auto timer = std::make_unique<Timer>();
        // The user id is captured by value because the parameter is a reference that need not
        // outlive this call. Extracting the table node, rather than erasing it, keeps the timer
        // object alive until its own callback returns.
        timer->start(typingExpiryMs, [this, userId] {
            // The fired timer leaves the table with this call.
            auto fired = m_typingTimers.extract(userId);
            auto flags = typingUsers.peek();
            flags[userId] = false;
            typingUsers.set(std::move(flags));
        });
        m_typingTimers[userId] = std::move(timer);
    }
    auto flags = typingUsers.peek();
    flags[userId] = typing;
    typingUsers.set(std::move(flags));
}

void ChannelStore::clear()
{
    // Makes a history answer still on its way fail the comparison in openChannel, so it cannot
    // refill the emptied list.
    ++m_opening;
    m_typingTimers.clear();
    batch([&] {
        channelId.set(std::nullopt);
        messages.set({});
        typingUsers.set({});
        loading.set(false);
    });
}

ChannelStore& channelStore()
{
    // Built on the first call and shared by later callers for the life of the process.
    static ChannelStore store;
    return store;
}

}

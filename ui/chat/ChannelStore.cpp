#include "chat/ChannelStore.h"

#include "api/ApiClient.h"
#include "api/MessageListReader.h"
#include "api/Time.h"
#include "platform/Platform.h"
#include "realtime/Events.h"
#include "realtime/LinkSlot.h"
#include "session/TextRules.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace tovik {

namespace {

bool sameClientTempId(const Message& a, const Message& b)
{
    return a.clientTempId && b.clientTempId && *a.clientTempId == *b.clientTempId && a.authorId == b.authorId;
}

// Only this program sets a sending state; whatever comes from the service is confirmed.
Message confirmed(Message message)
{
    message.state.reset();
    return message;
}

// The latest messages within the held bounds. The list is rebuilt rather than trimmed in place so
// that what goes gives its memory back.
std::vector<ChatMessage> heldTail(std::vector<ChatMessage> list)
{
    std::size_t start = list.size() > heldMessageLimit ? list.size() - heldMessageLimit : 0;
    std::size_t bytes = 0;
    for (std::size_t i = list.size(); i > start; --i) {
        bytes += messageFootprint(list[i - 1]);
        if (bytes > heldMessageBytes && i < list.size()) {
            start = i;
            break;
        }
    }
    if (start == 0)
        return list;
    return std::vector<ChatMessage>(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(start)),
        std::make_move_iterator(list.end()));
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
    for (const Message& message : history) {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (!held[i] && (listed[i].id == message.id || sameClientTempId(message, listed[i])))
                held[i] = true;
        }
    }
    history.reserve(history.size() + listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (!held[i])
            history.push_back(listed[i]);
    }
    return history;
}

}

std::size_t messageFootprint(const Message& message)
{
    auto size = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
    // The strings' own sizes on top of the record around them.
    return sizeof(Message) + message.id.size() + message.channelId.size() + message.authorId.size() + message.content.size()
        + message.author.id.size() + message.author.username.size() + message.author.displayName.size()
        + size(message.author.avatarUrl) + size(message.author.statusText) + size(message.stickerId) + message.createdAt.size()
        + size(message.editedAt) + size(message.clientTempId);
}

Future<Done> ChannelStore::openChannel(std::string id)
{
    RealtimeLink* link = currentRealtimeLink();
    std::optional<std::string> previous = channelId.peek();
    if (link && previous && *previous != id)
        link->emit(events::channelLeave, ChannelRef { *previous });

    std::uint64_t opening = ++m_opening;
    batch([&] {
        channelId.set(id);
        loading.set(true);
        messages.set({});
        typingUsers.set({});
    });
    if (link)
        link->emit(events::channelJoin, ChannelRef { id });

    std::string path = "/channels/" + pathSegment(id) + "/messages";
    ApiResult<std::string> answer = co_await apiGetText(std::move(path));
    if (opening != m_opening)
        co_return Done {};
    // A failed read looks like an empty conversation.
    std::vector<Message> history;
    if (answer.ok()) {
        if (auto read = readMessageList(answer.value()))
            history = std::move(*read);
    }
    batch([&] {
        messages.set(heldTail(mergeHistory(std::move(history), messages.peek())));
        loading.set(false);
    });
    co_return Done {};
}

Future<Done> ChannelStore::send(std::string text, PublicUser author, std::optional<std::string> stickerId)
{
    std::string content = trimText(text);
    const std::optional<std::string>& open = channelId.peek();
    if (!open || (content.empty() && !stickerId))
        co_return Done {};

    std::string clientTempId = platform().random.uuidV4();
    ChatMessage entry;
    entry.id = "temp:" + clientTempId;
    entry.channelId = *open;
    entry.authorId = author.id;
    entry.author = PublicUser { author.id, author.username, author.displayName, author.avatarUrl, std::nullopt };
    entry.content = std::move(content);
    entry.stickerId = std::move(stickerId);
    entry.createdAt = formatIsoTime(platform().timers.now());
    entry.clientTempId = clientTempId;
    entry.state = MessageState::Sending;

    std::vector<ChatMessage> next = messages.peek();
    next.push_back(entry);
    messages.set(heldTail(std::move(next)));
    co_await deliver(std::move(clientTempId), std::move(entry));
    co_return Done {};
}

Future<Done> ChannelStore::retry(std::string clientTempId, PublicUser)
{
    std::vector<ChatMessage> next = messages.peek();
    auto found = std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    // Only a failed entry is sent again: one attempt at a time.
    if (found == next.end() || found->state != MessageState::Failed)
        co_return Done {};
    found->state = MessageState::Sending;
    ChatMessage entry = *found;
    messages.set(std::move(next));
    co_await deliver(clientTempId, std::move(entry));
    co_return Done {};
}

Future<Done> ChannelStore::deliver(std::string clientTempId, Message entry)
{
    SendMessageRequest request { entry.channelId, entry.content, clientTempId, entry.stickerId };
    nlohmann::json payload = request;
    Result<nlohmann::json, std::string> outcome = co_await emitAcked(events::messageSend, payload);
    if (!outcome.ok()) {
        markFailed(clientTempId);
        co_return Done {};
    }
    ApiResult<SendMessageAck> ack = decode<SendMessageAck>(outcome.value());
    if (!ack.ok() || !ack.value().message) {
        markFailed(clientTempId);
        co_return Done {};
    }
    confirm(clientTempId, std::move(*ack.value().message));
    co_return Done {};
}

void ChannelStore::confirm(const std::string& clientTempId, Message stored)
{
    const std::vector<ChatMessage>& listed = messages.peek();
    auto found = std::find_if(listed.begin(), listed.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    // Another channel was opened (or the message discarded) while the answer was on its way.
    if (found == listed.end())
        return;
    stored = confirmed(std::move(stored));
    stored.clientTempId = clientTempId;
    std::vector<ChatMessage> next;
    next.reserve(listed.size());
    for (auto it = listed.begin(); it != listed.end(); ++it) {
        if (it == found)
            next.push_back(stored);
        else if (it->id != stored.id)
            next.push_back(*it);
    }
    messages.set(std::move(next));
}

void ChannelStore::markFailed(const std::string& clientTempId)
{
    std::vector<ChatMessage> next = messages.peek();
    auto found = std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) {
        return m.clientTempId == clientTempId && m.state == MessageState::Sending;
    });
    if (found == next.end())
        return;
    found->state = MessageState::Failed;
    messages.set(std::move(next));
}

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
    applyIncoming(std::vector<Message> { message });
}

void ChannelStore::applyIncoming(const std::vector<Message>& incoming)
{
    const std::optional<std::string>& open = channelId.peek();
    if (!open)
        return;
    const std::vector<ChatMessage>& listed = messages.peek();
    // Ids and (author, clientTempId) pairs already listed, and those added by this call.
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> tempIds;
    auto tempKey = [](const Message& m) { return m.authorId + '\n' + *m.clientTempId; };
    auto remember = [&](const Message& m) {
        ids.insert(m.id);
        if (m.clientTempId)
            tempIds.insert(tempKey(m));
    };
    for (const ChatMessage& m : listed)
        remember(m);
    std::vector<ChatMessage> next;
    for (const Message& message : incoming) {
        if (message.channelId != *open || ids.count(message.id) || (message.clientTempId && tempIds.count(tempKey(message))))
            continue;
        if (next.empty()) {
            next.reserve(listed.size() + incoming.size());
            next.insert(next.end(), listed.begin(), listed.end());
        }
        next.push_back(confirmed(message));
        remember(message);
    }
    if (!next.empty())
        messages.set(heldTail(std::move(next)));
}

void ChannelStore::applyAuthor(const PublicUser& author)
{
    std::vector<ChatMessage> next = messages.peek();
    bool changed = false;
    for (ChatMessage& message : next) {
        if (message.authorId == author.id && message.author != author) {
            message.author = author;
            changed = true;
        }
    }
    if (changed)
        messages.set(std::move(next));
}

void ChannelStore::applyDeleted(const std::string& messageId)
{
    std::vector<ChatMessage> next = messages.peek();
    auto end = std::remove_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    if (end == next.end())
        return;
    next.erase(end, next.end());
    messages.set(std::move(next));
}

void ChannelStore::setTyping(const std::string& userId, bool typing)
{
    setTyping(std::map<std::string, bool> { { userId, typing } });
}

void ChannelStore::setTyping(const std::map<std::string, bool>& flags)
{
    auto next = typingUsers.peek();
    for (const auto& [userId, typing] : flags) {
        m_typingTimers.erase(userId);
        if (typing)
            startTypingExpiry(userId);
        next[userId] = typing;
    }
    typingUsers.set(std::move(next));
}

void ChannelStore::startTypingExpiry(const std::string& userId)
{
    auto timer = std::make_unique<Timer>();
    timer->start(typingExpiryMs, [this, userId] {
        // The fired timer leaves the table with this call.
        auto fired = m_typingTimers.extract(userId);
        auto flags = typingUsers.peek();
        flags[userId] = false;
        typingUsers.set(std::move(flags));
    });
    m_typingTimers[userId] = std::move(timer);
}

void ChannelStore::clear()
{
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
    static ChannelStore store;
    return store;
}

}

/*
 * Holds one user's unconfirmed messages and sends them over the realtime link until they are
 * confirmed or refused. Adding, changing or removing an entry replaces the whole list, then saves
 * it. Sending runs in a coroutine that must check, once its answer arrives, that the outbox, the
 * period and the entry still exist. A period has to begin before anything can be added, and loaded
 * entries stay put until a flush.
 */
#include "chat/Outbox.h"

#include "api/ApiClient.h"
#include "realtime/Events.h"
#include "realtime/LinkSlot.h"

#include <algorithm>

namespace tovik {

namespace {

bool linkConnected()
{
    RealtimeLink* link = currentRealtimeLink();
    return link && link->connected();
}

// What was stored: entries with their clientTempId, in their order. An entry that was on its way
// when the program ended waits now; anything unreadable is left out.
std::vector<ChatMessage> readEntries(const nlohmann::json& stored)
{
    std::vector<ChatMessage> out;
    if (!stored.is_array())
        return out;
    for (const nlohmann::json& item : stored) {
        ApiResult<Message> entry = decode<Message>(item);
        // The id is required here because flush dereferences it without a check and lookups go by
        // it.
        if (!entry.ok() || !entry.value().clientTempId || entry.value().clientTempId->empty())
            continue;
        Message message = std::move(entry.value());
        // A record with no state at all also becomes Waiting, so each loaded entry has one; only a
        // refusal is kept.
        if (message.state != MessageState::Failed)
            message.state = MessageState::Waiting;
        out.push_back(std::move(message));
    }
    return out;
}

}

void Outbox::begin(const std::string& userId)
{
    ++m_period;
    // The attempt counter itself keeps running, so a number from an earlier period can't match one
    // given out in this period.
    m_attempts.clear();
    m_userId = userId;
    entries.set(readEntries(m_storage.read(userId)));
}

void Outbox::end()
{
    ++m_period;
    m_attempts.clear();
    m_userId.reset();
    entries.set({});
}

void Outbox::erase(const std::string& userId)
{
    // Ending first clears the user, after which save does nothing, so the erased storage is not
    // written again from this list.
    if (m_userId == userId)
        end();
    m_storage.erase(userId);
}

void Outbox::save()
{
    if (!m_userId)
        return;
    const std::vector<ChatMessage>& list = entries.peek();
    // An empty list goes to storage as JSON null, which readEntries turns back into no entries.
    m_storage.write(*m_userId, list.empty() ? nlohmann::json() : nlohmann::json(list));
}

const ChatMessage* Outbox::find(const std::string& clientTempId) const
{
    const std::vector<ChatMessage>& list = entries.peek();
    auto found = std::find_if(list.begin(), list.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    return found == list.end() ? nullptr : &*found;
}

std::vector<ChatMessage> Outbox::entriesOf(const std::string& channelId) const
{
    std::vector<ChatMessage> out;
    for (const ChatMessage& entry : entries.peek()) {
        if (entry.channelId == channelId)
            out.push_back(entry);
    }
    return out;
}

MessageState Outbox::add(ChatMessage entry)
{
    // Without a current user or an id nothing is listed or saved, and the caller gets Failed.
    if (!m_userId || !entry.clientTempId)
        return MessageState::Failed;
    bool now = linkConnected();
    entry.state = now ? MessageState::Sending : MessageState::Waiting;
    // Copied before the entry is moved into the list, as the id is still needed for sending.
    std::string clientTempId = *entry.clientTempId;
    std::vector<ChatMessage> next = entries.peek();
    next.push_back(std::move(entry));
    entries.set(std::move(next));
    save();
    // Only after listing, since deliver looks the entry up by id and quits when it is absent.
    if (now)
        deliver(clientTempId);
    return now ? MessageState::Sending : MessageState::Waiting;
}

bool Outbox::retry(const std::string& clientTempId)
{
    const ChatMessage* entry = find(clientTempId);
    if (!entry || entry->state != MessageState::Failed)
        return false;
    bool now = linkConnected();
    setState(clientTempId, now ? MessageState::Sending : MessageState::Waiting);
    if (now)
        deliver(clientTempId);
    return true;
}

bool Outbox::discard(const std::string& clientTempId)
{
    const ChatMessage* entry = find(clientTempId);
    if (!entry || entry->state != MessageState::Failed)
        return false;
    remove(clientTempId);
    return true;
}

void Outbox::settled(const std::string& clientTempId)
{
    if (find(clientTempId))
        remove(clientTempId);
}

void Outbox::flush()
{
    if (!linkConnected())
        return;
    // Taken first: an answer that comes back at once must not change the walk.
    std::vector<std::string> due;
    for (const ChatMessage& entry : entries.peek()) {
        if (entry.state != MessageState::Failed)
            due.push_back(*entry.clientTempId);
    }
    for (const std::string& clientTempId : due) {
        // Looked up afresh, since sending an earlier entry may have removed or refused this one.
        const ChatMessage* entry = find(clientTempId);
        if (entry && entry->state != MessageState::Failed)
            deliver(clientTempId);
    }
}

void Outbox::setState(const std::string& clientTempId, MessageState state)
{
    std::vector<ChatMessage> next = entries.peek();
    auto found = std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    // An entry already in this state causes no save and no listener call, as when a Waiting one
    // times out again.
    if (found == next.end() || found->state == state)
        return;
    found->state = state;
    entries.set(std::move(next));
    save();
    if (m_listener.changed)
        m_listener.changed(clientTempId, state);
}

void Outbox::remove(const std::string& clientTempId)
{
    std::vector<ChatMessage> next = entries.peek();
    auto end = std::remove_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    if (end == next.end())
        return;
    next.erase(end, next.end());
    entries.set(std::move(next));
    m_attempts.erase(clientTempId);
    save();
}

Future<Done> Outbox::deliver(std::string clientTempId)
{
    const ChatMessage* entry = find(clientTempId);
    if (!entry)
        co_return Done {};
    const std::uint64_t period = m_period;
    const std::uint64_t attempt = ++m_nextAttempt;
    m_attempts[clientTempId] = attempt;
    auto alive = m_alive;
    // All that is sent is copied before the wait: a replaced list would leave the entry pointer
    // dangling.
    SendMessageRequest request { entry->channelId, entry->content, clientTempId, entry->stickerId,
        entry->replyTo ? std::optional<std::string>(entry->replyTo->id) : std::nullopt, {} };
    for (const Attachment& attachment : entry->attachments)
        request.attachmentIds.push_back(attachment.id);
    nlohmann::json payload = request;
    Result<nlohmann::json, std::string> outcome = co_await emitAcked(events::messageSend, payload);
    // The alive flag comes first, because the other checks read members that are gone once the
    // outbox is destroyed.
    if (!*alive || period != m_period || !find(clientTempId))
        co_return Done {};

    std::optional<Message> stored;
    if (outcome.ok()) {
        ApiResult<SendMessageAck> ack = decode<SendMessageAck>(outcome.value());
        if (ack.ok() && ack.value().message)
            stored = std::move(ack.value().message);
    }
    if (stored) {
        // Whichever attempt's answer comes first confirms the entry.
        remove(clientTempId);
        if (m_listener.stored)
            m_listener.stored(clientTempId, *stored);
        co_return Done {};
    }
    // Say attempt 4 is still out when a flush starts attempt 5: if 4 then fails, it is not the
    // latest, and the entry's state is left to attempt 5.
    auto latest = m_attempts.find(clientTempId);
    if (latest == m_attempts.end() || latest->second != attempt)
        co_return Done {};
    // An answer that arrived without a message has an empty error here, so it falls through to
    // Failed.
    const std::string error = outcome.ok() ? std::string() : outcome.error();
    if (error == "SOCKET_DISCONNECTED") {
        // Goes with the next flush, when the link is back.
        setState(clientTempId, MessageState::Waiting);
    } else if (error == "ACK_TIMEOUT") {
        // Maybe stored, maybe not: it waits, and goes again at once while the link holds (the
        // service answers a repeat with its stored copy), or with the next flush.
        setState(clientTempId, MessageState::Waiting);
        if (linkConnected())
            deliver(clientTempId);
    } else {
        // The service's refusal, or an answer without the stored message.
        setState(clientTempId, MessageState::Failed);
    }
    co_return Done {};
}

Outbox& outbox()
{
    static Outbox box;
    return box;
}

}

/*
 * Keeps the unread counts and read positions in step with three sources: the space list, live
 * events and the user's own reading. m_counted remembers which messages were added live, and
 * m_sending which channels have a request running; for those, the service's lists and events are
 * passed over. Fields are replaced whole, from a changed copy.
 */
#include "unread/UnreadStore.h"

#include "api/ApiClient.h"

#include <iterator>
#include <utility>

namespace tovik {

int UnreadStore::count(const std::string& channelId) const
{
    const auto& all = counts.get();
    auto found = all.find(channelId);
    return found == all.end() ? 0 : found->second;
}

void UnreadStore::seed(const std::vector<ChannelReadState>& states)
{
    // Filled aside while the current fields can still be read for the channels to keep. A channel
    // the list does not name drops out of both.
    std::map<std::string, int> nextCounts;
    std::map<std::string, std::string> nextLastRead;
    for (const ChannelReadState& state : states) {
        // A position of this program's still on its way is newer than the list.
        if (m_sending.count(state.channelId)) {
            if (auto kept = lastRead.peek().find(state.channelId); kept != lastRead.peek().end())
                nextLastRead.emplace(state.channelId, kept->second);
            if (auto kept = counts.peek().find(state.channelId); kept != counts.peek().end())
                nextCounts.emplace(state.channelId, kept->second);
            continue;
        }
        if (state.unreadCount > 0)
            nextCounts.emplace(state.channelId, state.unreadCount);
        if (state.lastReadMessageId)
            nextLastRead.emplace(state.channelId, *state.lastReadMessageId);
    }
    // Live counts of channels in flight stay with them; the others start from the list.
    for (auto it = m_counted.begin(); it != m_counted.end();)
        it = m_sending.count(it->first) ? std::next(it) : m_counted.erase(it);
    batch([&] {
        counts.set(std::move(nextCounts));
        lastRead.set(std::move(nextLastRead));
    });
}

bool UnreadStore::applyNew(const Message& message, const std::string& ownUserId)
{
    // Leaves before the id is recorded, so deleting such a message later takes nothing off the
    // count.
    if (message.authorId == ownUserId || reading.peek() == message.channelId)
        return false;
    if (!m_counted[message.channelId].insert(message.id).second)
        return false;
    // count() reads the field as tracked; without untrack() an effect calling this would come to
    // depend on the counts it changes.
    setCount(message.channelId, untrack([&] { return count(message.channelId); }) + 1);
    return true;
}

void UnreadStore::applyDeleted(const std::string& messageId)
{
    // Only ids counted live are found here. A message that came in with the seeded number has no
    // id on record, so its deletion leaves the count alone.
    for (auto& [channelId, ids] : m_counted) {
        if (ids.erase(messageId))
            setCount(channelId, untrack([&, id = channelId] { return count(id); }) - 1);
    }
}

void UnreadStore::applyReadUpdate(const ChannelReadState& state)
{
    if (m_sending.count(state.channelId))
        return;
    // News of the position already known is dropped whole: taking its count could lose messages
    // counted live since.
    auto known = lastRead.peek().find(state.channelId);
    if (state.lastReadMessageId && known != lastRead.peek().end() && known->second == *state.lastReadMessageId)
        return;
    // The count below is the service's own, so the old ids must go, or a deletion would be
    // subtracted from a number they are not part of.
    m_counted.erase(state.channelId);
    batch([&] {
        setCount(state.channelId, state.unreadCount);
        auto next = lastRead.peek();
        if (state.lastReadMessageId)
            next[state.channelId] = *state.lastReadMessageId;
        else
            next.erase(state.channelId);
        lastRead.set(std::move(next));
    });
}

void UnreadStore::markRead(const std::string& channelId, const std::string& messageId)
{
    // The same position still goes through when the channel has unread messages, since those have
    // to be cleared.
    auto known = lastRead.peek().find(channelId);
    if (known != lastRead.peek().end() && known->second == messageId && !counts.peek().count(channelId))
        return;
    m_counted.erase(channelId);
    batch([&] {
        setCount(channelId, 0);
        auto next = lastRead.peek();
        next[channelId] = messageId;
        lastRead.set(std::move(next));
    });
    auto sending = m_sending.find(channelId);
    if (sending != m_sending.end()) {
        sending->second.next = messageId;
        return;
    }
    // Entered before the request starts, because the answer looks the channel up here to find what
    // to send next.
    m_sending.emplace(channelId, Sending {});
    send(channelId, messageId);
}

void UnreadStore::send(const std::string& channelId, std::string messageId)
{
    const std::uint64_t generation = m_generation;
    std::string path = "/channels/" + pathSegment(channelId) + "/read";
    nlohmann::json body = { { "messageId", std::move(messageId) } };
    apiPost(std::move(path), std::move(body)).then([this, generation, channelId](const ApiResult<nlohmann::json>&) {
        // After clear() the same channel may be in m_sending again for a new request; without this
        // check an old answer would end that one.
        if (generation != m_generation)
            return;
        auto sending = m_sending.find(channelId);
        if (sending == m_sending.end())
            return;
        std::optional<std::string> next = std::exchange(sending->second.next, std::nullopt);
        if (!next) {
            m_sending.erase(sending);
            return;
        }
        send(channelId, std::move(*next));
    });
}

void UnreadStore::setCount(const std::string& channelId, int count)
{
    // Zero and below remove the entry, which keeps the map to channels with something unread.
    auto next = counts.peek();
    if (count > 0)
        next[channelId] = count;
    else
        next.erase(channelId);
    counts.set(std::move(next));
}

void UnreadStore::clear()
{
    ++m_generation;
    m_sending.clear();
    m_counted.clear();
    batch([&] {
        counts.set({});
        lastRead.set({});
        reading.set(std::nullopt);
    });
}

UnreadStore& unreadStore()
{
    static UnreadStore store;
    return store;
}

}

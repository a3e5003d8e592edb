#include "chat/RecentConversations.h"

#include "chat/ChannelStore.h"
#include "chat/LiveEdits.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tovik {

namespace {

// The latest historyPageSize messages; older ones exist on the service when any went.
void keepLatestPage(RememberedConversation& conversation)
{
    std::vector<ChatMessage>& messages = conversation.messages;
    if (messages.size() <= historyPageSize)
        return;
    // Rebuilt rather than trimmed in place, so that what goes gives its memory back.
    messages = std::vector<ChatMessage>(std::make_move_iterator(messages.end() - static_cast<std::ptrdiff_t>(historyPageSize)),
        std::make_move_iterator(messages.end()));
    conversation.olderExists = true;
}

}

void RecentConversations::remember(const std::string& channelId, const std::vector<ChatMessage>& messages, bool olderExists)
{
    take(channelId);
    Left left { channelId, { {}, olderExists } };
    // Confirmed ones only: an entry still in the outbox may yet be refused, discarded or stored
    // under another id, and the outbox lists it again on opening.
    for (const ChatMessage& message : messages) {
        if (!message.state && !isTemporary(message))
            left.conversation.messages.push_back(message);
    }
    keepLatestPage(left.conversation);
    if (m_left.size() >= rememberedConversationLimit)
        m_left.erase(m_left.begin());
    m_left.push_back(std::move(left));
}

std::optional<RememberedConversation> RecentConversations::take(const std::string& channelId)
{
    auto found = std::find_if(m_left.begin(), m_left.end(), [&](const Left& left) { return left.channelId == channelId; });
    if (found == m_left.end())
        return std::nullopt;
    RememberedConversation conversation = std::move(found->conversation);
    m_left.erase(found);
    return conversation;
}

void RecentConversations::applyIncoming(const std::vector<Message>& incoming)
{
    for (Left& left : m_left) {
        if (std::optional<Arrivals> arrived = withArrivals(left.conversation.messages, incoming, left.channelId)) {
            left.conversation.messages = std::move(arrived->list);
            keepLatestPage(left.conversation);
        }
    }
}

void RecentConversations::applyUpdated(const std::vector<Message>& updated)
{
    for (Left& left : m_left) {
        if (std::optional<std::vector<ChatMessage>> next = withUpdated(left.conversation.messages, updated))
            left.conversation.messages = std::move(*next);
    }
}

void RecentConversations::applyAuthor(const PublicUser& author)
{
    for (Left& left : m_left) {
        if (std::optional<std::vector<ChatMessage>> next = withAuthor(left.conversation.messages, author))
            left.conversation.messages = std::move(*next);
    }
}

void RecentConversations::applyDeleted(const std::string& messageId)
{
    for (Left& left : m_left) {
        if (std::optional<std::vector<ChatMessage>> next = withoutMessage(left.conversation.messages, messageId))
            left.conversation.messages = std::move(*next);
    }
}

void RecentConversations::clear()
{
    // Swapped away, so that the memory itself goes too.
    std::vector<Left>().swap(m_left);
}

}

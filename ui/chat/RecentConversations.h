#pragma once

#include "api/Records.h"
#include "chat/Outbox.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// People switch back and forth among a few conversations; eight covers them with room to spare.
// Each keeps one history page (historyPageSize, ChannelStore.h): what a fresh read would show, and
// more than a screen. So the memory holds at most 800 messages, fewer than the one open
// conversation may (heldMessageLimit): some hundred kilobytes as people write, about 10 MB at the
// very worst (every message as long as the service takes).
inline constexpr std::size_t rememberedConversationLimit = 8;

// A conversation as it was left: its latest confirmed messages, oldest first, and whether the
// service holds older ones.
struct RememberedConversation {
    std::vector<ChatMessage> messages;
    bool olderExists { false };
};

// The conversations left most recently, so that going back to one shows it at once. While
// remembered, each is kept current by the live events that every member hears whichever
// conversation is open (LiveEdits.h); what those could not bring is for a catch-up on opening.
class RecentConversations {
public:
    // The channel as it is left: its confirmed messages only (what waits in the outbox joins it
    // again when it is opened), the latest historyPageSize of them. It becomes the most recently
    // left; the least recently left goes when more than rememberedConversationLimit are kept.
    void remember(const std::string& channelId, const std::vector<ChatMessage>& messages, bool olderExists);
    // The channel's memory, which it leaves; none when it is not remembered.
    std::optional<RememberedConversation> take(const std::string& channelId);

    // The live events, onto every remembered channel they concern. A new message is appended
    // when not listed by id, and the oldest go beyond historyPageSize (older ones exist then).
    void applyIncoming(const std::vector<Message>& incoming);
    void applyUpdated(const std::vector<Message>& updated);
    void applyAuthor(const PublicUser& author);
    void applyDeleted(const std::string& messageId);

    // Forgets every channel: the signed-in period ended.
    void clear();

private:
    struct Left {
        std::string channelId;
        RememberedConversation conversation;
    };
    // Least recently left first.
    std::vector<Left> m_left;
};

}

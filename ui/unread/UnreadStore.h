#pragma once

#include "api/Records.h"
#include "base/Reactive.h"
#include "unread/ReadState.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovik {

// What the signed-in user has not read yet: for each channel, how many messages of others came
// after the last one read there, and which that was. The space list gives it, the live events
// keep it current, and reading a conversation here or in another program of the user's clears it.
// A message of the user's own never counts.
class UnreadStore {
public:
    UnreadStore() = default;
    UnreadStore(const UnreadStore&) = delete;
    UnreadStore& operator=(const UnreadStore&) = delete;

    // Channel id → unread messages; channels with none are not listed.
    Field<std::map<std::string, int>> counts;
    // Channel id → the last message read there; channels read nowhere yet are not listed.
    Field<std::map<std::string, std::string>> lastRead;
    // The conversation the user is reading now (open, scrolled to its end once, in a focused
    // window): what arrives there is read as it shows. The conversation view keeps it.
    Field<std::optional<std::string>> reading;

    // The channel's unread messages (tracked).
    int count(const std::string& channelId) const;

    // The read states of the space list, in one change: they replace what was known.
    void seed(const std::vector<ChannelReadState>& states);
    // "message:new": counts a message of someone else in a channel not being read, once. True
    // when it counted.
    bool applyNew(const Message& message, const std::string& ownUserId);
    // "message:deleted": a counted message that goes no longer counts.
    void applyDeleted(const std::string& messageId);
    // "read:updated": another program of the user's read the channel. This program's own
    // position, still on its way to the service, is not undone by an older one.
    void applyReadUpdate(const ChannelReadState& state);
    // The user has seen the channel down to this message: nothing there is unread any more, at
    // once, and the service is told. One request at a time per channel; positions given
    // meanwhile are sent after it, the latest only. A failed request changes nothing here: the
    // next space list brings the service's word.
    void markRead(const std::string& channelId, const std::string& messageId);

    // Forgets everything of the signed-in user; answers on their way find nothing to change.
    void clear();

private:
    void send(const std::string& channelId, std::string messageId);
    void setCount(const std::string& channelId, int count);

    struct Sending {
        std::optional<std::string> next; // a later position, sent once the one on its way is answered
    };
    // Channels with a position on its way to the service.
    std::map<std::string, Sending> m_sending;
    // The ids each channel's live count is made of, so that a message counts once and its
    // deletion takes it back.
    std::map<std::string, std::set<std::string>> m_counted;
    std::uint64_t m_generation { 0 };
};

// The process's unread store.
UnreadStore& unreadStore();

}

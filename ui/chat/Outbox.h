#pragma once

#include "api/Records.h"
#include "base/Future.h"
#include "base/Result.h"
#include "base/Reactive.h"
#include "chat/UserStorage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// A message as the open conversation lists it: the service's record, plus, on this user's own
// messages, the clientTempId chosen when sending and, until confirmed, the sending state.
using ChatMessage = Message;

// The page-storage key of every user's outbox.
inline constexpr const char* outboxStorageKey = "tovik-outbox";

// The signed-in user's messages that the service has not confirmed yet, in the order they were
// typed, kept in the page's own storage per user: a message typed while the link is down, or
// whose acknowledgement did not come, goes out by itself once the link is back, after a restart
// of the program too, and never needs the user.
//
// Each entry is the temporary message the conversation lists (id "temp:" + clientTempId) in one of
// three states:
// - Sending: its first attempt is on its way on a connected link, within the acknowledgement wait;
// - Waiting: not confirmed yet. A missing acknowledgement is not a refusal (the service may well
//   have stored it): the entry waits, and goes again whenever the link is (re)connected, and at
//   once after each acknowledgement wait that ran out on a connected link;
// - Failed: the service refused it (its error code, or an answer without the message). Only
//   such an entry is sent again on the user's retry, or removed on the user's discard.
// Every attempt carries the entry's one clientTempId: the service answers a repeat with the copy
// it stored, so an entry is stored once however often it goes. Entries go in their order: a flush
// sends them oldest first on the one link, and the service stores them as they come.
//
// An entry leaves when it is confirmed: by an acknowledgement (of any of its attempts), or when
// the service's copy turns up in a history read or as a live message (settled). Nothing of one
// user is read, sent or shown in another user's period; a sign-out erases that user's outbox.
class Outbox {
public:
    Outbox() = default;
    ~Outbox() { *m_alive = false; }
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // The entries, oldest first.
    Field<std::vector<ChatMessage>> entries;

    // What the channel store hears: an entry confirmed with the service's record, and an entry's
    // new state.
    struct Listener {
        std::function<void(const std::string& clientTempId, const Message& stored)> stored;
        std::function<void(const std::string& clientTempId, MessageState state)> changed;
    };
    void setListener(Listener listener) { m_listener = std::move(listener); }

    // A signed-in period begins: this user's outbox is read from storage (entries that were on
    // their way when the program ended wait). Nothing goes out before the next flush.
    void begin(const std::string& userId);
    // The period ends: the entries are forgotten here and stay in storage for the user's next
    // period; answers still on their way change nothing.
    void end();
    // The user signed out: their stored outbox goes too.
    void erase(const std::string& userId);

    // Takes a new message (a temporary entry with its clientTempId). It is sent at once when the
    // link is connected (Sending), otherwise it waits (Waiting). Returns the state it took.
    MessageState add(ChatMessage entry);
    // The user's retry of a refused entry; false when there is no refused entry of that id.
    bool retry(const std::string& clientTempId);
    // The user's discard of a refused entry; false (and nothing removed) for any other.
    bool discard(const std::string& clientTempId);
    // The service's copy turned up elsewhere (a history read, a live message): the entry leaves.
    void settled(const std::string& clientTempId);
    // The link is (re)connected: every entry not refused goes again, oldest first.
    void flush();

    const ChatMessage* find(const std::string& clientTempId) const;
    // The entries of one channel, oldest first.
    std::vector<ChatMessage> entriesOf(const std::string& channelId) const;

private:
    Future<Done> deliver(std::string clientTempId);
    void setState(const std::string& clientTempId, MessageState state);
    void remove(const std::string& clientTempId);
    void save();

    UserStorage m_storage { outboxStorageKey };
    std::optional<std::string> m_userId;
    Listener m_listener;
    // Bumped by begin and end: an answer for another period changes nothing.
    std::uint64_t m_period { 0 };
    // The latest attempt of each entry: a failure of an earlier one no longer counts.
    std::map<std::string, std::uint64_t> m_attempts;
    std::uint64_t m_nextAttempt { 0 };
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

// The process's outbox.
Outbox& outbox();

}

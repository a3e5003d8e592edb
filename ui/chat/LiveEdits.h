#pragma once

#include "api/Records.h"
#include "chat/Outbox.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik {

// What the live events do to a conversation's list of messages, as pure functions: the open
// conversation's list and the remembered ones (RecentConversations.h) change alike. Each answers
// the new list, or nothing when the event changes nothing in it (so that nobody is told).

// "message:new": the list after the messages of `channelId` among `incoming`, each appended when
// not listed by id; this user's own (as the service stored it, with the clientTempId it echoes)
// takes the place of the unconfirmed entry sent for it instead, and is in `confirmedOwn` then.
struct Arrivals {
    std::vector<ChatMessage> list;
    std::vector<Message> confirmedOwn;
};
std::optional<Arrivals> withArrivals(const std::vector<ChatMessage>& listed, const std::vector<Message>& incoming,
    const std::string& channelId);

// "message:updated": a listed confirmed message takes the new record in place (keeping its
// clientTempId), and the replies listed that quote it follow its text. One not listed is not added.
std::optional<std::vector<ChatMessage>> withUpdated(const std::vector<ChatMessage>& listed, const std::vector<Message>& updated);

// "user:updated": the author's messages, and the quotes of them, carry the new record.
std::optional<std::vector<ChatMessage>> withAuthor(const std::vector<ChatMessage>& listed, const PublicUser& author);

// "message:deleted": the message leaves the list, and the replies that quote it quote nothing.
std::optional<std::vector<ChatMessage>> withoutMessage(const std::vector<ChatMessage>& listed, const std::string& messageId);

// A message as a reply quotes it: its first characters, as the service cuts them.
MessageQuote quoteOf(const Message& message);

// The service's record without a sending state: only this program sets one.
Message confirmed(Message message);

// An entry this program listed before the service stored it ("temp:" and its clientTempId).
bool isTemporary(const Message& message);

}

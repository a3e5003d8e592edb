/*
 * Applies live events to a list of messages and answers a changed copy, or nothing when the result
 * would equal the input; the list passed in is not touched. An early scan avoids copying for
 * events that concern other messages, and a changed flag catches those that match an entry but
 * alter nothing in it. A service record that replaces a listed entry loses its sending state and
 * keeps that entry's clientTempId, on which the row key rests.
 */
#include "chat/LiveEdits.h"

#include "base/Utf8.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tovik {

namespace {

// How much of a message a reply quotes, in characters, as the service cuts it.
constexpr std::size_t quotedCharacters = 200;

// Here i counts bytes and n characters, so the cut falls between whole code points. 250 two-byte
// Cyrillic letters stop at n = 200 with i = 400; a shorter text comes back whole, an empty one
// empty.
std::string quotedText(const std::string& text)
{
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < quotedCharacters; ++n)
        nextCodePoint(text, i);
    return text.substr(0, i);
}

}

Message confirmed(Message message)
{
    message.state.reset();
    return message;
}

// Searching backwards from position 0 can match only at the start, so "temp:5" counts and
// "x-temp:5" does not.
bool isTemporary(const Message& message)
{
    return message.id.rfind("temp:", 0) == 0;
}

// withUpdated compares this result with the quote already listed, so a text cut at another length
// would look like a change each time.
MessageQuote quoteOf(const Message& message)
{
    return MessageQuote { message.id, message.authorId, message.author, quotedText(message.content), message.stickerId };
}

std::optional<Arrivals> withArrivals(const std::vector<ChatMessage>& listed, const std::vector<Message>& incoming,
    const std::string& channelId)
{
    // Most arrivals are for other channels: nothing is indexed for them.
    if (std::none_of(incoming.begin(), incoming.end(), [&](const Message& m) { return m.channelId == channelId; }))
        return std::nullopt;
    // Ids already listed, and where each (author, clientTempId) pair is, with those added here.
    std::unordered_set<std::string> ids;
    std::unordered_map<std::string, std::size_t> tempIds;
    // The line break keeps the two parts apart: author "a" with "bc" and author "ab" with "c"
    // would otherwise give the same key.
    auto tempKey = [](const Message& m) { return m.authorId + '\n' + *m.clientTempId; };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ids.insert(listed[i].id);
        if (listed[i].clientTempId)
            tempIds.emplace(tempKey(listed[i]), i);
    }
    Arrivals out;
    bool changed = false;
    // Copies the list on the first change only, as exchange answers true from then on. It must run
    // before out.list is written. The copy keeps the order and later messages go to its end, so
    // positions in tempIds hold for both lists.
    auto edit = [&] {
        if (std::exchange(changed, true))
            return;
        out.list.reserve(listed.size() + incoming.size());
        out.list.insert(out.list.end(), listed.begin(), listed.end());
    };
    for (const Message& message : incoming) {
        if (message.channelId != channelId || ids.count(message.id))
            continue;
        if (message.clientTempId) {
            if (auto at = tempIds.find(tempKey(message)); at != tempIds.end()) {
                // This user's own message, as the service stored it: an entry still unconfirmed
                // is confirmed in its place; a confirmed one is there already.
                const ChatMessage& entry = changed ? out.list[at->second] : listed[at->second];
                // The reference survives edit(): before the first change it points into listed,
                // and after it edit() returns at once and moves nothing.
                if (entry.state) {
                    edit();
                    ChatMessage stored = confirmed(message);
                    stored.clientTempId = entry.clientTempId;
                    out.list[at->second] = std::move(stored);
                    ids.insert(message.id);
                    out.confirmedOwn.push_back(message);
                }
                // Skipped even when the entry is confirmed already, or the same message would be
                // appended a second time under another id.
                continue;
            }
        }
        edit();
        out.list.push_back(confirmed(message));
        // Recorded at once, so that a repeat within the same batch is dropped too.
        ids.insert(message.id);
        if (message.clientTempId)
            tempIds.emplace(tempKey(message), out.list.size() - 1);
    }
    if (!changed)
        return std::nullopt;
    return out;
}

std::optional<std::vector<ChatMessage>> withUpdated(const std::vector<ChatMessage>& listed, const std::vector<Message>& updated)
{
    // The pointers lead into updated and serve only during this call. When an id comes twice, the
    // later record wins.
    std::unordered_map<std::string, const Message*> byId;
    for (const Message& m : updated)
        byId[m.id] = &m;
    // Most updates are of messages of other conversations: nothing is copied for them.
    auto touched = [&](const ChatMessage& m) { return byId.count(m.id) || (m.replyTo && byId.count(m.replyTo->id)); };
    if (std::none_of(listed.begin(), listed.end(), touched))
        return std::nullopt;
    std::vector<ChatMessage> next = listed;
    bool changed = false;
    for (ChatMessage& message : next) {
        // An entry with a sending state is left alone, though the quote inside it is still brought
        // up to date below.
        if (auto found = byId.find(message.id); found != byId.end() && !message.state) {
            ChatMessage stored = confirmed(*found->second);
            stored.clientTempId = message.clientTempId;
            if (stored != message) {
                message = std::move(stored);
                changed = true;
            }
        }
        // Checked after the replacement above, so a quote that came with the new record is matched
        // against the updates as well.
        if (message.replyTo) {
            if (auto found = byId.find(message.replyTo->id); found != byId.end()) {
                MessageQuote quote = quoteOf(*found->second);
                if (quote != *message.replyTo) {
                    message.replyTo = std::move(quote);
                    changed = true;
                }
            }
        }
    }
    if (!changed)
        return std::nullopt;
    return next;
}

std::optional<std::vector<ChatMessage>> withAuthor(const std::vector<ChatMessage>& listed, const PublicUser& author)
{
    // A quote holds its own copy of the author, so a message by someone else can need the change
    // too.
    auto byAuthor = [&](const ChatMessage& m) { return m.authorId == author.id || (m.replyTo && m.replyTo->authorId == author.id); };
    if (std::none_of(listed.begin(), listed.end(), byAuthor))
        return std::nullopt;
    std::vector<ChatMessage> next = listed;
    bool changed = false;
    for (ChatMessage& message : next) {
        if (message.authorId == author.id && message.author != author) {
            message.author = author;
            changed = true;
        }
        if (message.replyTo && message.replyTo->authorId == author.id && message.replyTo->author != author) {
            message.replyTo->author = author;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return next;
}

std::optional<std::vector<ChatMessage>> withoutMessage(const std::vector<ChatMessage>& listed, const std::string& messageId)
{
    auto touched = [&](const ChatMessage& m) { return m.id == messageId || (m.replyTo && m.replyTo->id == messageId); };
    if (std::none_of(listed.begin(), listed.end(), touched))
        return std::nullopt;
    std::vector<ChatMessage> next = listed;
    auto end = std::remove_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    // Compared before the erase, which makes the iterator invalid.
    bool changed = end != next.end();
    next.erase(end, next.end());
    for (ChatMessage& message : next) {
        if (message.replyTo && message.replyTo->id == messageId) {
            message.replyTo.reset();
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return next;
}

}

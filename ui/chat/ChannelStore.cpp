/*
 * Keeps the messages of the open channel as one bounded list in reactive fields, and merges into
 * it history pages, live events, the outbox's unsent entries and the user's own changes. Opening a
 * channel and jumping within it go through readWindow, which gives the new window a number in
 * m_opening; page reads compare that number when they resume and drop an answer meant for an
 * earlier window. While newerExists is true the list stops short of the live end, and arrivals
 * wait in m_arrivedMeanwhile until joinLive adds them. Changes that belong together are written
 * inside batch, so effects see them as one.
 */
#include "chat/ChannelStore.h"

#include "api/ApiClient.h"
#include "api/MessageListReader.h"
#include "api/Time.h"
#include "chat/HistoryMerge.h"
#include "chat/LiveEdits.h"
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

// The latest messages within the held bounds. The list is rebuilt rather than trimmed in place so
// that what goes gives its memory back.
std::vector<ChatMessage> heldTail(std::vector<ChatMessage> list)
{
    // The count limit sets the first start, then the walk from the newest message back may move it
    // later.
    std::size_t start = list.size() > heldMessageLimit ? list.size() - heldMessageLimit : 0;
    std::size_t bytes = 0;
    for (std::size_t i = list.size(); i > start; --i) {
        bytes += messageFootprint(list[i - 1]);
        // The newest message stays even if it alone is over the byte limit, hence the second
        // condition. With a limit of 100 and sizes 60, 50, 70 from oldest to newest, the sum is
        // 70, then 120 at the middle one, so start becomes 2 and the last message alone is held.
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

bool linkConnected()
{
    // There may be no link at all, which counts as not connected.
    RealtimeLink* link = currentRealtimeLink();
    return link && link->connected();
}

// The emoji given by the user or taken back.
void toggleOwn(std::vector<Reaction>& reactions, const std::string& emoji, const std::string& userId)
{
    // Calling this twice with the same arguments gives and takes back the user's reaction, which
    // is how toggleReaction undoes a refused change. An emoji nobody has used yet goes to the end.
    auto found = std::find_if(reactions.begin(), reactions.end(), [&](const Reaction& r) { return r.emoji == emoji; });
    if (found == reactions.end()) {
        reactions.push_back(Reaction { emoji, { userId } });
        return;
    }
    auto own = std::find(found->userIds.begin(), found->userIds.end(), userId);
    if (own != found->userIds.end()) {
        found->userIds.erase(own);
        // A reaction is dropped with its last user, so none is left in the list with nobody behind
        // it.
        if (found->userIds.empty())
            reactions.erase(found);
    } else {
        found->userIds.push_back(userId);
    }
}

// The files of a message stand in for its text: it may be edited down to none.
bool carriesFiles(const std::vector<ChatMessage>& listed, const std::string& messageId)
{
    // An id that is not listed counts as having no files, so editMessage refuses to empty such a
    // message.
    auto it = std::find_if(listed.begin(), listed.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    return it != listed.end() && !it->attachments.empty();
}

std::string messagePath(const std::string& messageId)
{
    return "/messages/" + pathSegment(messageId);
}

// The history page with the message in it, a little above its middle.
std::string aroundQuery(const std::string& messageId)
{
    return "?around=" + pathSegment(messageId) + "&limit=" + std::to_string(historyPageSize);
}

}

namespace {

// Counts the quote's strings alone: the record that holds them is part of the message and is
// covered by sizeof(Message).
std::size_t quoteFootprint(const std::optional<MessageQuote>& quote)
{
    if (!quote)
        return 0;
    return quote->id.size() + quote->authorId.size() + quote->author.id.size() + quote->author.displayName.size()
        + quote->author.username.size() + quote->content.size() + (quote->stickerId ? quote->stickerId->size() : 0);
}

std::size_t reactionsFootprint(const std::vector<Reaction>& reactions)
{
    std::size_t bytes = 0;
    for (const Reaction& reaction : reactions) {
        // The reactions and their user ids are vector elements stored outside the message, so
        // their own records are added along with their text.
        bytes += sizeof(Reaction) + reaction.emoji.size();
        for (const std::string& id : reaction.userIds)
            bytes += sizeof(std::string) + id.size();
    }
    return bytes;
}

}

// An estimate of the memory one message takes, which heldTail adds up against heldMessageBytes. An
// attachment counts as its record plus a flat 96 bytes, whatever its strings hold. A new string or
// list in Message has to be added here, or long lists will weigh more than the limit assumes.
std::size_t messageFootprint(const Message& message)
{
    auto size = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
    // The strings' own sizes on top of the record around them.
    return sizeof(Message) + message.id.size() + message.channelId.size() + message.authorId.size() + message.content.size()
        + message.author.id.size() + message.author.username.size() + message.author.displayName.size()
        + size(message.author.avatarUrl) + size(message.author.statusText) + size(message.stickerId) + message.createdAt.size()
        + message.attachments.size() * (sizeof(Attachment) + 96)
        + size(message.editedAt) + size(message.clientTempId) + quoteFootprint(message.replyTo) + reactionsFootprint(message.reactions);
}

ChannelStore::ChannelStore(Outbox& outbox)
    : m_outbox(outbox)
{
    // Both callbacks capture this, so the store must stay at its address for as long as the outbox
    // may call them. They find the entry by its clientTempId, not by its message id, which changes
    // on confirmation.
    Outbox::Listener listener;
    listener.stored = [this](const std::string& clientTempId, const Message& stored) { confirm(clientTempId, stored); };
    listener.changed = [this](const std::string& clientTempId, MessageState state) { applyState(clientTempId, state); };
    m_outbox.setListener(std::move(listener));
}

Future<Done> ChannelStore::openChannel(std::string id)
{
    return readWindow(std::move(id), "", std::nullopt);
}

Future<Done> ChannelStore::openChannelAt(std::string id, std::string messageId)
{
    // Built before the call because messageId is moved into the last argument.
    std::string query = aroundQuery(messageId);
    return readWindow(std::move(id), std::move(query), std::move(messageId));
}

Future<Done> ChannelStore::jumpToLatest()
{
    // With no channel open there is nothing to read, and readWindow would dereference an empty
    // channelId.
    if (!channelId.peek())
        return Future<Done>::ready(Done {});
    return readWindow(std::nullopt, "", std::nullopt);
}

// Replaces the list with a new window. With `opened` set it switches channel: leaves the old one,
// joins the new one and resets typing and the reply. Without it the open channel is read again and
// those stay as they are, so channelId must hold a value. `around` names the message to land on;
// without it the window is the latest messages. A remembered channel is shown at once and then
// caught up, instead of being read from the start.
Future<Done> ChannelStore::readWindow(std::optional<std::string> opened, std::string query, std::optional<std::string> around)
{
    std::optional<RememberedConversation> remembered;
    if (opened) {
        // A channel is open or remembered, never both: while open, its own list is kept current.
        // Taken first, so that the channel left does not push it out.
        remembered = m_recent.take(*opened);
        // A remembered list shows the end of the channel, not the place asked for, so it is given
        // up and the page around the message is read.
        if (around)
            remembered.reset();
        std::optional<std::string> previous = channelId.peek();
        // Opening the channel that is already open neither leaves it nor remembers it.
        if (previous && *previous != *opened) {
            if (RealtimeLink* link = currentRealtimeLink())
                link->emit(events::channelLeave, ChannelRef { *previous });
            // Only a list that reaches the live end can be kept current by the live events.
            if (!loading.peek() && !newerExists.peek())
                m_recent.remember(*previous, messages.peek(), olderExists.peek());
        }
    }
    const std::string id = opened ? *opened : *channelId.peek();
    // From here on, reads started for an earlier window find a different number when they resume
    // and leave the fields alone.
    std::uint64_t opening = ++m_opening;
    m_arrivedMeanwhile.clear();
    // Otherwise the timer of the previous jump could clear the highlight this window is about to
    // set.
    m_foundExpiry.stop();
    // In one batch, so that no effect runs with the new channel's id next to the old channel's
    // messages.
    batch([&] {
        if (opened) {
            channelId.set(id);
            typingUsers.set({});
            replyingTo.set(std::nullopt);
        }
        loading.set(true);
        messages.set({});
        olderExists.set(false);
        // A page of the past lists nothing live until it is known to reach the end.
        newerExists.set(around.has_value());
        // A page read that was overtaken returns without clearing its flag, so both flags are
        // cleared here. Left true, they would block loadOlder and loadNewer in the new window.
        loadingOlder.set(false);
        loadingNewer.set(false);
        found.set(std::nullopt);
    });
    if (opened) {
        if (RealtimeLink* link = currentRealtimeLink())
            link->emit(events::channelJoin, ChannelRef { id });
    }
    if (remembered) {
        // Shown at once as it was left (and kept since), then what the live events could not
        // bring (missed while the link was away) is read quietly, as after a reconnection.
        std::vector<ChatMessage> list = joinLive(std::move(remembered->messages));
        // olderExists is written before setHeldTail, which may raise it to true when it cuts the
        // top of the list; the other way round that would be lost. loading has to be false before
        // catchUp is called, since catchUp returns at once while it is true.
        batch([&] {
            olderExists.set(remembered->olderExists);
            setHeldTail(std::move(list));
            loading.set(false);
        });
        co_await catchUp();
        co_return Done {};
    }

    std::string path = "/channels/" + pathSegment(id) + "/messages" + query;
    ApiResult<std::string> answer = co_await apiGetText(std::move(path));
    // Another window was opened during the read and owns the fields now, the loading flag
    // included.
    if (opening != m_opening)
        co_return Done {};
    // A failed read looks like an empty conversation (with what waits in the outbox).
    std::vector<Message> history;
    if (answer.ok()) {
        if (auto read = readMessageList(answer.value()))
            history = std::move(*read);
    }
    std::optional<std::size_t> at;
    if (around) {
        auto anchor = std::find_if(history.begin(), history.end(), [&](const Message& m) { return m.id == *around; });
        if (anchor != history.end())
            at = static_cast<std::size_t>(anchor - history.begin());
    }
    // The inner call has no `around`, so it cannot come back here and the recursion ends after one
    // step.
    if (around && !at) {
        // The message is gone (or the read failed): the channel opens at its end.
        co_await readWindow(std::nullopt, "", std::nullopt);
        co_return Done {};
    }
    // Before joinLive, which appends the outbox's entries: the outbox first hears which of them
    // the page already holds as stored messages.
    settleOwn(history);
    // The service's page around a message: aroundBefore before it, the rest after; a side with
    // fewer starts or ends the channel.
    constexpr std::size_t aroundBefore = (historyPageSize - 1) / 2;
    // If historyPageSize were 50, aroundBefore would be 24 and a full page would have 25 messages
    // after the anchor. An anchor at index 24 of 50 gives 25 after it, so newer ones may exist; at
    // index 24 of 40 it has 15 after it, so the page reaches the end. Without an anchor a full
    // page is taken to mean that older messages exist.
    const bool older = at ? *at >= aroundBefore : history.size() >= historyPageSize;
    const bool reachesEnd = !at || history.size() - 1 - *at < historyPageSize - 1 - aroundBefore;
    // A page that stops short of the end is not joined: live messages placed right after it would
    // hide the gap between them. They stay in m_arrivedMeanwhile until loadNewer reaches the end.
    std::vector<ChatMessage> list = reachesEnd ? joinLive(std::move(history)) : std::move(history);
    // The found message is set in the same batch as the list that contains it. As above,
    // olderExists comes before setHeldTail, which may raise it.
    batch([&] {
        olderExists.set(older);
        newerExists.set(!reachesEnd);
        setHeldTail(std::move(list));
        loading.set(false);
        if (at) {
            found.set(around);
            m_foundExpiry.start(foundHighlightMs, [this] { found.set(std::nullopt); });
        }
    });
    co_return Done {};
}

void ChannelStore::setHeldTail(std::vector<ChatMessage> list)
{
    // Taken before the move, to tell afterwards whether heldTail dropped anything.
    const std::size_t whole = list.size();
    std::vector<ChatMessage> held = heldTail(std::move(list));
    batch([&] {
        // What went from the top is still on the service, to be read back.
        if (held.size() < whole)
            olderExists.set(true);
        messages.set(std::move(held));
    });
}

// Completes a page that reaches the live end: first the page, then what came in meanwhile, then
// the outbox. It needs an open channel, and it takes what m_arrivedMeanwhile holds, so the caller
// has to list the result.
std::vector<ChatMessage> ChannelStore::joinLive(std::vector<Message> page)
{
    // What was listed while the read was under way (sent or received) and what arrived while the
    // list did not reach the end, unless the page holds it.
    std::vector<Message> meanwhile = messages.peek();
    meanwhile.insert(meanwhile.end(), std::make_move_iterator(m_arrivedMeanwhile.begin()),
        std::make_move_iterator(m_arrivedMeanwhile.end()));
    // The elements were moved from, so they must not stay to be joined a second time.
    m_arrivedMeanwhile.clear();
    std::vector<ChatMessage> merged = mergeHistory(std::move(page), meanwhile);
    // What still waits in the outbox for this channel follows, in the order typed.
    for (ChatMessage& entry : m_outbox.entriesOf(*channelId.peek())) {
        // An entry sent during the read is already in the merged list through messages, and is not
        // added again.
        bool listed = std::any_of(merged.begin(), merged.end(), [&](const ChatMessage& m) { return sameMessage(m, entry); });
        if (!listed)
            merged.push_back(std::move(entry));
    }
    return merged;
}

// Reads one page before or after a message and reports how it went without touching the list.
// `current` is false if another window was opened meanwhile; an empty `page` means the read
// failed; `gone` tells a 404, where asking again from the same message is of no use, from failures
// that may pass.
Future<PageRead> ChannelStore::readPageFrom(std::string channel, const char* direction, std::string anchorId)
{
    const std::uint64_t opening = m_opening;
    std::string path = "/channels/" + pathSegment(channel) + "/messages?" + direction + "=" + pathSegment(anchorId) + "&limit="
        + std::to_string(historyPageSize);
    ApiResult<std::string> answer = co_await apiGetText(std::move(path));
    PageRead read;
    read.current = opening == m_opening;
    if (answer.ok()) {
        read.page = readMessageList(answer.value());
    } else {
        const ApiError* error = apiErrorOf(answer.error());
        read.gone = error && error->status == 404;
    }
    if (read.current && read.page) {
        settleOwn(*read.page);
        // A set state marks an entry as not yet confirmed, and such entries are passed over when
        // choosing a message to read from. Stored messages therefore carry none.
        for (Message& m : *read.page)
            m.state.reset();
    }
    co_return read;
}

Future<Done> ChannelStore::loadOlder()
{
    const std::optional<std::string>& open = channelId.peek();
    const std::vector<ChatMessage>& listed = messages.peek();
    // The service is asked by message id, so the anchor has to be a confirmed message: a temporary
    // id exists on this side alone.
    auto first = std::find_if(listed.begin(), listed.end(), [](const ChatMessage& m) { return !m.state && !isTemporary(m); });
    if (!open || loading.peek() || !olderExists.peek() || loadingOlder.peek() || first == listed.end())
        co_return Done {};
    // Set before the read is awaited, so that a second call made meanwhile returns at the check
    // above.
    loadingOlder.set(true);
    PageRead read = co_await readPageFrom(*open, "before", first->id);
    // loadingOlder is left alone: readWindow or clear has already reset it for the window that
    // took over.
    if (!read.current)
        co_return Done {};
    // After a passing failure the list and olderExists stay as they are, so the same page can be
    // asked for again.
    if (!read.page) {
        batch([&] {
            loadingOlder.set(false);
            // The message read back from is gone: there is no telling what came before it.
            if (read.gone)
                olderExists.set(false);
        });
        co_return Done {};
    }
    // A full page is taken to mean there is more. If the channel began exactly at its first
    // message, the next read returns an empty page and settles it.
    const bool more = read.page->size() >= historyPageSize;
    std::vector<ChatMessage> list = std::move(*read.page);
    // Read again after the wait, since messages may have arrived, changed or gone in the meantime.
    const std::vector<ChatMessage>& now = messages.peek();
    list.insert(list.end(), now.begin(), now.end());
    // The newest go when the list is full: it no longer reaches the end.
    const bool trimmed = list.size() > heldMessageLimit;
    // Cut at the bottom and not through setHeldTail, which drops from the top and would throw away
    // the page just read. With a limit of 500, 480 held and 50 read make 530, and the newest 30
    // go.
    if (trimmed)
        list.resize(heldMessageLimit);
    batch([&] {
        messages.set(std::move(list));
        olderExists.set(more);
        if (trimmed)
            newerExists.set(true);
        loadingOlder.set(false);
        // A count and not a flag: setting a field to the value it already has tells nobody, while
        // a growing number is a change for every page joined.
        pagesJoined.set(pagesJoined.peek() + 1);
    });
    co_return Done {};
}

Future<Done> ChannelStore::loadNewer()
{
    const std::optional<std::string>& open = channelId.peek();
    const std::vector<ChatMessage>& listed = messages.peek();
    // Searched from the end for the last confirmed message, the mirror of loadOlder.
    auto last = std::find_if(listed.rbegin(), listed.rend(), [](const ChatMessage& m) { return !m.state && !isTemporary(m); });
    if (!open || loading.peek() || !newerExists.peek() || loadingNewer.peek() || last == listed.rend())
        co_return Done {};
    loadingNewer.set(true);
    PageRead read = co_await readPageFrom(*open, "after", last->id);
    if (!read.current)
        co_return Done {};
    if (!read.page) {
        loadingNewer.set(false);
        // The message read on from is gone: the latest messages afresh.
        if (read.gone)
            co_await jumpToLatest();
        co_return Done {};
    }
    std::optional<std::vector<Message>>& page = read.page;
    // A page that is not full is the last one. If the messages ended exactly with a full page, one
    // more read returns an empty page, and the list is joined to the live end then.
    const bool reachesEnd = page->size() < historyPageSize;
    std::vector<ChatMessage> list = messages.peek();
    list.insert(list.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
    if (reachesEnd)
        list = joinLive(std::move(list));
    // Here the top gives way: setHeldTail drops the oldest messages and raises olderExists, so the
    // page just read stays.
    batch([&] {
        newerExists.set(!reachesEnd);
        setHeldTail(std::move(list));
        loadingNewer.set(false);
        pagesJoined.set(pagesJoined.peek() + 1);
    });
    co_return Done {};
}

void ChannelStore::send(std::string text, PublicUser author, std::optional<std::string> stickerId, std::vector<Attachment> attachments)
{
    std::string content = trimText(text);
    const std::optional<std::string>& open = channelId.peek();
    if (!open || (content.empty() && !stickerId && attachments.empty()))
        return;
    // Said from a window of the past: the conversation goes back to its end, where this is listed.
    if (newerExists.peek())
        jumpToLatest();

    // This id ties together the listed entry, the outbox's copy and the stored message that comes
    // back. The "temp:" id built from it marks the entry as unknown to the service, and
    // editMessage refuses such ids.
    std::string clientTempId = platform().random.uuidV4();
    ChatMessage entry;
    entry.id = "temp:" + clientTempId;
    entry.channelId = *open;
    entry.authorId = author.id;
    entry.author = PublicUser { author.id, author.username, author.displayName, author.avatarUrl, std::nullopt };
    entry.content = std::move(content);
    entry.stickerId = std::move(stickerId);
    entry.attachments = std::move(attachments);
    // The local clock stands in until confirm puts the stored message in the entry's place.
    entry.createdAt = formatIsoTime(platform().timers.now());
    entry.replyTo = replyingTo.peek();
    entry.clientTempId = clientTempId;
    // As the outbox will take it: sending on a connected link, otherwise waiting for it.
    entry.state = linkConnected() ? MessageState::Sending : MessageState::Waiting;

    std::vector<ChatMessage> next = messages.peek();
    next.push_back(entry);
    batch([&] {
        setHeldTail(std::move(next));
        replyingTo.set(std::nullopt);
    });
    // The entry is listed before it is handed over, because the outbox's callbacks look it up in
    // messages and ignore one they don't find. The state the outbox returns then corrects the
    // guess made from the link.
    MessageState taken = m_outbox.add(std::move(entry));
    applyState(clientTempId, taken);
}

void ChannelStore::replyTo(const Message& message)
{
    // Only a confirmed message of the open channel can be quoted, as an unsent one has no lasting
    // id to refer to.
    if (channelId.peek() != message.channelId || isTemporary(message) || message.state)
        return;
    replyingTo.set(quoteOf(message));
}

void ChannelStore::cancelReply()
{
    replyingTo.set(std::nullopt);
}

Future<bool> ChannelStore::editMessage(std::string messageId, std::string text)
{
    std::string content = trimText(text);
    // Refused without a request: a message not yet stored, or an empty text where no files would
    // remain to show.
    if (messageId.rfind("temp:", 0) == 0 || (content.empty() && !carriesFiles(messages.peek(), messageId)))
        co_return false;
    nlohmann::json body = nlohmann::json::object();
    body["content"] = std::move(content);
    ApiResult<nlohmann::json> answer = co_await apiPatch(messagePath(messageId), std::move(body));
    if (!answer.ok())
        co_return false;
    ApiResult<Message> stored = decode<Message>(answer.value());
    if (!stored.ok())
        co_return false;
    // The list changes once the service has answered, with the message as stored. Deletions and
    // reactions are shown first and taken back on refusal.
    applyUpdated({ stored.value() });
    co_return true;
}

void ChannelStore::deleteMessage(std::string messageId)
{
    const std::vector<ChatMessage>& listed = messages.peek();
    auto found = std::find_if(listed.begin(), listed.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    if (found == listed.end() || found->state || isTemporary(*found))
        return;
    // What comes back on a refusal: the message, after the one it followed.
    ChatMessage removed = *found;
    std::optional<std::string> follows = found == listed.begin() ? std::nullopt : std::optional<std::string>(std::prev(found)->id);
    const std::uint64_t opening = m_opening;
    // The message and its neighbour's id were copied first, because this call replaces the list
    // that `found` points into.
    applyDeleted(messageId);
    apiDelete(messagePath(messageId)).then([this, opening, removed = std::move(removed), follows](const ApiResult<nlohmann::json>& answer) {
        if (answer.ok() || opening != m_opening)
            return;
        // A 404 means the message is already gone from the service, so the removal stands.
        const ApiError* error = apiErrorOf(answer.error());
        if (error && error->status == 404)
            return;
        std::vector<ChatMessage> next = messages.peek();
        // A reread may have listed it again while the request was under way; it must not appear
        // twice.
        if (std::any_of(next.begin(), next.end(), [&](const ChatMessage& m) { return m.id == removed.id; }))
            return;
        // If B of A, B, C was deleted, `follows` is A and B goes back right after it. If B was the
        // first, or A has gone since, the search gives end() and B goes to the top.
        auto after = follows ? std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.id == *follows; }) : next.end();
        next.insert(after == next.end() ? next.begin() : std::next(after), removed);
        setHeldTail(std::move(next));
    });
}

void ChannelStore::toggleReaction(std::string messageId, std::string emoji, std::string ownUserId)
{
    std::vector<ChatMessage> next = messages.peek();
    auto found = std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    if (found == next.end() || found->state || isTemporary(*found) || ownUserId.empty())
        return;
    auto given = std::find_if(found->reactions.begin(), found->reactions.end(), [&](const Reaction& r) { return r.emoji == emoji; });
    // Decided before toggleOwn changes the list, since afterwards the same test would give the
    // opposite request.
    const bool on = given == found->reactions.end()
        || std::find(given->userIds.begin(), given->userIds.end(), ownUserId) == given->userIds.end();
    toggleOwn(found->reactions, emoji, ownUserId);
    messages.set(std::move(next));

    const std::uint64_t toggle = ++m_nextToggle;
    // Holds the number of the latest toggle of this message. Switching on and quickly off makes
    // toggles 1 and 2: the answer to 1 finds 2 here and is ignored, so it cannot undo on screen
    // what the user did last.
    m_reactionToggles[messageId] = toggle;
    const std::uint64_t opening = m_opening;
    std::string path = messagePath(messageId) + "/reactions/" + pathSegment(emoji);
    auto request = on ? apiPut(std::move(path)) : apiDelete(std::move(path));
    request.then([this, toggle, opening, messageId, emoji, ownUserId](const ApiResult<nlohmann::json>& answer) {
        auto latest = m_reactionToggles.find(messageId);
        if (opening != m_opening || latest == m_reactionToggles.end() || latest->second != toggle)
            return;
        m_reactionToggles.erase(latest);
        if (answer.ok()) {
            // The stored message replaces the local guess, and so brings in reactions others gave
            // meanwhile.
            if (ApiResult<Message> stored = decode<Message>(answer.value()); stored.ok())
                applyUpdated({ stored.value() });
            return;
        }
        // Refused: as it was before this toggle.
        std::vector<ChatMessage> back = messages.peek();
        auto listed = std::find_if(back.begin(), back.end(), [&](const ChatMessage& m) { return m.id == messageId; });
        if (listed == back.end())
            return;
        toggleOwn(listed->reactions, emoji, ownUserId);
        messages.set(std::move(back));
    });
}

// Makes a message listed, reading back page by page until it appears, and tells whether it
// succeeded. The loop ends because each pass either adds at least one older message or returns,
// and once another page would not fit the window is replaced instead.
Future<bool> ChannelStore::revealMessage(std::string messageId)
{
    // A copy, because it is used after waits during which the field may change.
    const std::optional<std::string> open = channelId.peek();
    if (!open || loading.peek())
        co_return false;
    const std::uint64_t opening = m_opening;
    auto listed = [&] {
        const std::vector<ChatMessage>& all = messages.peek();
        return std::any_of(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    };
    while (!listed()) {
        const std::vector<ChatMessage>& all = messages.peek();
        auto oldest = std::find_if(all.begin(), all.end(), [](const ChatMessage& m) { return !m.state && !isTemporary(m); });
        if (oldest == all.end())
            co_return false;
        // With a limit of 500 and pages of 100, 400 held messages still leave room for a page; 401
        // do not.
        if (all.size() + catchUpPageSize > heldMessageLimit) {
            // Further back than the list can hold: the list becomes the page around the message.
            co_await readWindow(std::nullopt, aroundQuery(messageId), messageId);
            // Checked again, as readWindow falls back to the latest messages when the one asked
            // for is gone.
            co_return listed();
        }
        std::string path = "/channels/" + pathSegment(*open) + "/messages?before=" + pathSegment(oldest->id) + "&limit="
            + std::to_string(catchUpPageSize);
        ApiResult<std::string> answer = co_await apiGetText(std::move(path));
        if (opening != m_opening || !answer.ok())
            co_return false;
        std::optional<std::vector<Message>> page = readMessageList(answer.value());
        // An empty page means the start of the channel was reached without finding the message.
        if (!page || page->empty())
            co_return false;
        // The page goes before everything listed; what is listed already keeps its place.
        const std::vector<ChatMessage>& now = messages.peek();
        std::unordered_set<std::string> ids;
        for (const ChatMessage& m : now)
            ids.insert(m.id);
        std::vector<ChatMessage> next;
        next.reserve(page->size() + now.size());
        for (Message& m : *page) {
            if (!ids.count(m.id))
                next.push_back(confirmed(std::move(m)));
        }
        // A page with nothing new would be asked for again without end.
        if (next.empty())
            co_return false;
        next.insert(next.end(), now.begin(), now.end());
        // Not through setHeldTail, which could cut the older messages just put at the top; the
        // check before the read made room for them.
        messages.set(std::move(next));
    }
    co_return true;
}

void ChannelStore::retry(std::string clientTempId, PublicUser)
{
    // Only a refused entry is sent again (one attempt at a time); the outbox reports its new state.
    m_outbox.retry(clientTempId);
}

void ChannelStore::confirm(const std::string& clientTempId, Message stored)
{
    const std::vector<ChatMessage>& listed = messages.peek();
    auto found = std::find_if(listed.begin(), listed.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    // Another channel was opened (or the message discarded) while the answer was on its way.
    if (found == listed.end())
        return;
    stored = confirmed(std::move(stored));
    // The entry keeps its clientTempId once stored, so it can still be matched with what the
    // outbox knows it by.
    stored.clientTempId = clientTempId;
    std::vector<ChatMessage> next;
    next.reserve(listed.size());
    // The stored message takes the entry's place, and a copy that came by another way is left out.
    // A list of 41, the entry and 42, with the entry stored as 42, becomes 41 and 42.
    for (auto it = listed.begin(); it != listed.end(); ++it) {
        if (it == found)
            next.push_back(stored);
        else if (it->id != stored.id)
            next.push_back(*it);
    }
    messages.set(std::move(next));
}

void ChannelStore::applyState(const std::string& clientTempId, MessageState state)
{
    std::vector<ChatMessage> next = messages.peek();
    auto found = std::find_if(next.begin(), next.end(), [&](const ChatMessage& m) { return m.clientTempId == clientTempId; });
    // A confirmed entry stays confirmed.
    if (found == next.end() || !found->state || found->state == state)
        return;
    found->state = state;
    messages.set(std::move(next));
}

void ChannelStore::settleOwn(const std::vector<Message>& stored)
{
    if (m_outbox.entries.peek().empty())
        return;
    for (const Message& message : stored) {
        if (!message.clientTempId)
            continue;
        const ChatMessage* entry = m_outbox.find(*message.clientTempId);
        // The temporary id in a message comes from whoever sent it, so the author has to match too
        // before an own entry is settled.
        if (entry && entry->authorId == message.authorId)
            m_outbox.settled(*message.clientTempId);
    }
}

void ChannelStore::discard(const std::string& clientTempId)
{
    std::vector<ChatMessage> next = messages.peek();
    // Restricted to refused entries: one that is waiting or being sent stays both in the list and
    // in the outbox.
    auto end = std::remove_if(next.begin(), next.end(),
        [&](const ChatMessage& m) { return m.clientTempId == clientTempId && m.state == MessageState::Failed; });
    if (end == next.end())
        return;
    next.erase(end, next.end());
    m_outbox.discard(clientTempId);
    messages.set(std::move(next));
}

// Reads what was missed while the link was away and merges it into the list as it stands. False
// means a read failed and the list may lack messages; true also covers having nothing to do and
// being overtaken by another window or a later catch-up.
Future<bool> ChannelStore::catchUp()
{
    const std::optional<std::string>& open = channelId.peek();
    // While the history loads, its answer brings everything; a window of the past reads on
    // down page by page anyway.
    if (!open || loading.peek() || newerExists.peek())
        co_return true;
    const std::uint64_t opening = m_opening;
    const std::uint64_t catchUp = ++m_catchUp;
    // A copy, because `open` refers to the field itself, which may name another channel after a
    // wait.
    const std::string channel = *open;
    auto current = [&] { return opening == m_opening && catchUp == m_catchUp; };
    // Merges into the list as it is at that moment, with all pages read so far, so that messages
    // sent or received between two pages are kept.
    auto apply = [&](const CatchUpSnapshot& snapshot, const std::vector<Message>& pages, bool complete) {
        settleOwn(pages);
        setHeldTail(mergeCaughtUp(messages.peek(), snapshot, pages, complete));
    };

    // Read on from the confirmed message catchUpRecheckCount confirmed ones before the end (or
    // from the first one held, when there are fewer).
    CatchUpSnapshot snapshot;
    std::optional<std::string> after;
    {
        const std::vector<ChatMessage>& listed = messages.peek();
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (!listed[i].state && !isTemporary(listed[i]))
                held.push_back(i);
        }
        if (!held.empty()) {
            // With 100 confirmed messages and a recheck count of 20, the split is held[79], and
            // the 20 after it are read again. The merge then has both the ids that were held and
            // what the service returns for that stretch. With 20 or fewer, the first confirmed
            // message is the split.
            std::size_t split = held.size() > catchUpRecheckCount ? held[held.size() - 1 - catchUpRecheckCount] : held.front();
            after = listed[split].id;
            for (std::size_t i = 0; i < listed.size(); ++i) {
                if (i <= split)
                    snapshot.older.insert(listed[i].id);
                else if (!listed[i].state && !isTemporary(listed[i]))
                    snapshot.rechecked.insert(listed[i].id);
            }
        }
    }

    std::vector<Message> pages;
    // Not entered when nothing confirmed is held; the fresh read below then does the work.
    for (std::size_t n = 0; after && n < catchUpMaxPages; ++n) {
        std::string path = "/channels/" + pathSegment(channel) + "/messages?after=" + pathSegment(*after) + "&limit="
            + std::to_string(catchUpPageSize);
        ApiResult<std::string> answer = co_await apiGetText(std::move(path));
        if (!current())
            co_return true;
        if (!answer.ok()) {
            const ApiError* error = apiErrorOf(answer.error());
            // The message read on from is gone: the latest ones afresh, below.
            if (error && error->status == 404)
                break;
            co_return false;
        }
        std::optional<std::vector<Message>> page = readMessageList(answer.value());
        if (!page)
            co_return false;
        const bool complete = page->size() < catchUpPageSize;
        // Taken before the next line moves the messages out of the page, which would leave the id
        // unusable.
        after = page->empty() ? std::nullopt : std::optional<std::string>(page->back().id);
        pages.insert(pages.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
        // Applied after each page, so what has been read is shown even if a later read fails.
        apply(snapshot, pages, complete);
        if (complete)
            co_return true;
    }

    // Nothing confirmed held to read on from, it is gone, or more was missed than the list holds:
    // the latest messages afresh, taking the place of every confirmed one held now.
    CatchUpSnapshot afresh;
    // Collected before the read, so a message that arrives during it is not among those to be
    // replaced.
    for (const ChatMessage& m : messages.peek()) {
        if (!m.state && !isTemporary(m))
            afresh.rechecked.insert(m.id);
    }
    std::string path = "/channels/" + pathSegment(channel) + "/messages";
    ApiResult<std::string> answer = co_await apiGetText(std::move(path));
    if (!current())
        co_return true;
    if (!answer.ok())
        co_return false;
    std::optional<std::vector<Message>> latest = readMessageList(answer.value());
    if (!latest)
        co_return false;
    apply(afresh, *latest, true);
    co_return true;
}

void ChannelStore::applyIncoming(const Message& message)
{
    applyIncoming(std::vector<Message> { message });
}

void ChannelStore::applyIncoming(const std::vector<Message>& incoming)
{
    // Remembered channels are kept current too, and this has to happen before the returns below,
    // even with no channel open.
    m_recent.applyIncoming(incoming);
    const std::optional<std::string>& open = channelId.peek();
    if (!open)
        return;
    if (newerExists.peek()) {
        // Not listed until the list reaches the end; kept, in case the page that reaches it was
        // read before these were stored.
        for (const Message& message : incoming) {
            if (message.channelId != *open)
                continue;
            // The same message may be delivered more than once, and is kept here once.
            auto same = [&](const Message& m) { return m.id == message.id; };
            if (std::none_of(m_arrivedMeanwhile.begin(), m_arrivedMeanwhile.end(), same))
                m_arrivedMeanwhile.push_back(confirmed(message));
        }
        // The oldest go first: with a limit of 500 and 503 kept, the first 3 are erased.
        if (m_arrivedMeanwhile.size() > heldMessageLimit)
            m_arrivedMeanwhile.erase(m_arrivedMeanwhile.begin(),
                m_arrivedMeanwhile.end() - static_cast<std::ptrdiff_t>(heldMessageLimit));
        return;
    }
    std::optional<Arrivals> arrived = withArrivals(messages.peek(), incoming, *open);
    if (!arrived)
        return;
    setHeldTail(std::move(arrived->list));
    settleOwn(arrived->confirmedOwn);
}

void ChannelStore::applyUpdated(const std::vector<Message>& updated)
{
    m_recent.applyUpdated(updated);
    // When nothing listed is affected the result is empty and the field is not set, so no effect
    // reruns.
    if (std::optional<std::vector<ChatMessage>> next = withUpdated(messages.peek(), updated))
        messages.set(std::move(*next));
}

void ChannelStore::applyAuthor(const PublicUser& author)
{
    m_recent.applyAuthor(author);
    if (std::optional<std::vector<ChatMessage>> next = withAuthor(messages.peek(), author))
        messages.set(std::move(*next));
    // The reply being written holds its own copy of the author, which the list update does not
    // reach.
    if (const auto& quote = replyingTo.peek(); quote && quote->authorId == author.id && quote->author != author) {
        MessageQuote renamed = *quote;
        renamed.author = author;
        replyingTo.set(std::move(renamed));
    }
}

void ChannelStore::applyDeleted(const std::string& messageId)
{
    m_recent.applyDeleted(messageId);
    // Without this, joinLive would list the deleted message once the window reaches the end.
    m_arrivedMeanwhile.erase(std::remove_if(m_arrivedMeanwhile.begin(), m_arrivedMeanwhile.end(),
                                 [&](const Message& m) { return m.id == messageId; }),
        m_arrivedMeanwhile.end());
    std::optional<std::vector<ChatMessage>> next = withoutMessage(messages.peek(), messageId);
    batch([&] {
        if (next)
            messages.set(std::move(*next));
        // A reply to a message that no longer exists is dropped in the same change that removes
        // the message.
        if (replyingTo.peek() && replyingTo.peek()->id == messageId)
            replyingTo.set(std::nullopt);
    });
}

void ChannelStore::setTyping(const std::string& userId, bool typing)
{
    setTyping(std::map<std::string, bool> { { userId, typing } });
}

void ChannelStore::setTyping(const std::map<std::string, bool>& flags)
{
    auto next = typingUsers.peek();
    for (const auto& [userId, typing] : flags) {
        // An earlier expiry goes first, so a repeated sign of typing runs its full time again, and
        // one that has ended leaves no timer behind.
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
    // `extract` takes the timer out of the table but keeps it alive until the callback returns.
    // Erasing it directly could destroy this callback, and the userId it captured, while both are
    // still in use.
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
    // Requests still under way then see that their window is over and do not fill the emptied list
    // again.
    ++m_opening;
    m_typingTimers.clear();
    m_arrivedMeanwhile.clear();
    m_foundExpiry.stop();
    m_reactionToggles.clear();
    m_recent.clear();
    batch([&] {
        channelId.set(std::nullopt);
        messages.set({});
        typingUsers.set({});
        loading.set(false);
        olderExists.set(false);
        newerExists.set(false);
        loadingOlder.set(false);
        loadingNewer.set(false);
        found.set(std::nullopt);
        replyingTo.set(std::nullopt);
    });
}

ChannelStore& channelStore()
{
    // Built at the first call and kept until the program ends, so the `this` held by the outbox's
    // listener stays valid while the program runs.
    static ChannelStore store;
    return store;
}

}

#include "chat/MessageList.h"

#include "chat/MessageBubble.h"
#include "chat/NewMessages.h"
#include "dom/Builder.h"
#include "dom/Document.h"
#include "dom/WindowFocus.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// Which messages are drawn: from the oldest drawn one to the end of the list. The oldest is
// remembered by id, so messages added or removed before it do not move the window; when it goes
// itself, the one after it takes its place. A history that arrives starts from its tail, and so
// does a list grown too long while the reader follows its end.
class DrawnWindow {
public:
    // `followingEnd` reads the list's scroll position, asked only once the window is long enough
    // to shorten, so an ordinary arrival costs no layout read.
    // `keep`: a row that a history just arrived must draw (where its new messages start).
    // `live`: the list reaches the channel's end (a window of the past is read on down whole).
    template<class FollowingEnd>
    std::vector<ChatMessage> rows(const std::vector<ChatMessage>& all, bool loading, std::optional<std::size_t> keep,
        bool live, FollowingEnd followingEnd)
    {
        m_moves.get();
        std::size_t start = locate(all, loading, keep);
        if (live && all.size() - start > followedMessageRows && followingEnd())
            start = all.size() - messageTailRows;
        m_start = start;
        m_oldestId = start < all.size() ? std::optional<std::string>(all[start].id) : std::nullopt;
        return std::vector<ChatMessage>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
    }

    bool hasOlder() const { return m_start > 0; }
    // Whether the oldest message held is drawn: the next older ones are on the service.
    bool drawsFirst() const { return m_start == 0; }

    // Whether the message is among those drawn.
    bool draws(const std::vector<ChatMessage>& all, const std::string& id) const
    {
        for (std::size_t i = std::min(m_start, all.size()); i < all.size(); ++i) {
            if (all[i].id == id)
                return true;
        }
        return false;
    }

    // Draws up to `count` more of the messages before the oldest drawn one.
    void drawOlder(const std::vector<ChatMessage>& all, std::size_t count)
    {
        if (m_start == 0 || m_start > all.size())
            return;
        m_start -= std::min(count, m_start);
        m_oldestId = all[m_start].id;
        m_moves.set(m_moves.peek() + 1);
    }

private:
    std::size_t locate(const std::vector<ChatMessage>& all, bool loading, std::optional<std::size_t> keep)
    {
        // While loading the list holds only what was sent or received meanwhile.
        if (loading) {
            m_fromTail = true;
            return 0;
        }
        if (m_fromTail) {
            m_fromTail = false;
            std::size_t tail = all.size() > messageTailRows ? all.size() - messageTailRows : 0;
            // One message of what was read stays above the new ones.
            return keep ? std::min(tail, *keep > 0 ? *keep - 1 : 0) : tail;
        }
        if (m_oldestId) {
            if (m_start < all.size() && all[m_start].id == *m_oldestId)
                return m_start;
            auto found = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == *m_oldestId; });
            if (found != all.end())
                return static_cast<std::size_t>(found - all.begin());
        }
        return std::min(m_start, all.size());
    }

    bool m_fromTail { true };
    std::size_t m_start { 0 };
    std::optional<std::string> m_oldestId;
    // Bumped when older rows are added, so that the list draws them.
    Field<std::uint64_t> m_moves { 0 };
};

// Where the new messages start: chosen from the unread store when a history arrives, and, while
// the window is not focused, at the first message of others that arrives with none chosen; kept
// until another channel is opened. Whether that place is above the part of the list on the screen.
struct NewMessagesMark {
    Field<std::optional<std::string>> before; // the divider stands above this message
    Field<bool> above { false };
    Node divider; // while drawn
    bool opening { true };
    std::optional<std::string> lastListed; // the last message at the previous change

    void follow(const std::vector<ChatMessage>& all, bool loading, const std::optional<std::string>& channel,
        const UnreadStore& unread, const std::string& ownUserId)
    {
        if (loading) {
            opening = true;
            lastListed.reset();
            batch([&] {
                before.set(std::nullopt);
                above.set(false);
            });
            return;
        }
        if (opening) {
            opening = false;
            int count = 0;
            std::optional<std::string> lastRead;
            if (channel) {
                const auto& counts = unread.counts.peek();
                const auto& positions = unread.lastRead.peek();
                if (auto found = counts.find(*channel); found != counts.end())
                    count = found->second;
                if (auto found = positions.find(*channel); found != positions.end())
                    lastRead = found->second;
            }
            before.set(firstUnreadMessage(all, ownUserId, lastRead, count));
        } else if (!before.peek() && !dom::windowFocus().peek() && lastListed) {
            auto seen = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == *lastListed; });
            if (seen != all.end()) {
                auto first = std::find_if(std::next(seen), all.end(),
                    [&](const ChatMessage& m) { return m.authorId != ownUserId && !m.state; });
                if (first != all.end())
                    before.set(first->id);
            }
        }
        lastListed = all.empty() ? std::nullopt : std::optional<std::string>(all.back().id);
    }

    std::optional<std::size_t> index(const std::vector<ChatMessage>& all) const
    {
        const auto& id = before.peek();
        if (!id)
            return std::nullopt;
        auto found = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == *id; });
        return found == all.end() ? std::nullopt : std::optional<std::size_t>(found - all.begin());
    }

    // The divider's line has gone above the list's top edge.
    bool isAbove(const Node& list) const { return divider && divider.offsetTop() < list.scrollTop(); }
};

// The divider stands this far below the list's top edge when the list opens at it or jumps to it:
// the list's own padding.
constexpr double dividerInset = 16;

// What the list keeps about bringing its end into view.
struct EndScroll {
    // The list's length and its last row's key when the end was last asked for: at its held bound
    // an arrival leaves the length as it was.
    std::size_t scrolledCount { std::numeric_limits<std::size_t>::max() };
    std::string scrolledLast;
    // The last message as it was then, and whether the list was at its very end when last
    // scrolled: a last row that grows (a send that failed, a longer text) keeps a list that was at
    // its end there, rather than sliding its new lines under the composer.
    std::optional<ChatMessage> lastMessage;
    bool atEnd { true };
    bool wasLoading { false };
    // A scroll waits for the next frame.
    bool queued { false };
    // Histories that arrived, and how many there were at the latest change that asked for a
    // scroll: a history supersedes what was asked before it (it may have placed the list at its
    // new messages).
    std::uint64_t histories { 0 };
    std::uint64_t askedAfter { 0 };
    // When the end was last scrolled to.
    std::optional<std::int64_t> lastAt;
    // The channel store's count of pages read on, as last seen.
    std::uint64_t pagesJoined { 0 };
};

// Within a screen of the end: the reader follows new messages rather than reading back.
bool followsEnd(const Node& list)
{
    return list.scrollHeight() - list.scrollTop() - list.clientHeight() <= list.clientHeight();
}

// At the very end, give or take the rounding of fractional pixels.
bool isAtEnd(const Node& list)
{
    return list.scrollHeight() - list.scrollTop() - list.clientHeight() <= 1;
}

// Draws older chunks while the reader is within a screen of the top, keeping what is on the screen
// where it is: the list scrolls down by as much as the new rows above added. Once every held
// message is drawn, the page before them is read from the service, and drawn as it comes.
void drawOlderNearTop(const Node& list, ChannelStore& channels, const std::shared_ptr<DrawnWindow>& window)
{
    while (window->hasOlder() && list.scrollTop() < list.clientHeight()) {
        double height = list.scrollHeight();
        double top = list.scrollTop();
        window->drawOlder(channels.messages.peek(), olderMessageRows);
        list.setScrollTop(top + list.scrollHeight() - height);
    }
    if (window->drawsFirst() && list.scrollTop() < list.clientHeight() && channels.olderExists.peek() && !channels.loadingOlder.peek()) {
        channels.loadOlder().then([list, &channels, drawn = std::weak_ptr<DrawnWindow>(window)](const Done&) {
            if (auto window = drawn.lock())
                dom::document().afterChanges([list, &channels, window] { drawOlderNearTop(list, channels, window); });
        });
    }
}

// Within a screen of the list's end while the service holds newer messages: the next page is read.
void readNewerNearEnd(const Node& list, ChannelStore& channels)
{
    if (channels.newerExists.peek() && !channels.loadingNewer.peek() && !channels.loading.peek()
        && list.scrollHeight() - list.scrollTop() - list.clientHeight() < list.clientHeight())
        channels.loadNewer();
}

// Where a message jumped to is placed: a third of the way down the list.
void placeFound(const Node& list, const Node& row)
{
    list.setScrollTop(row.offsetTop() - list.clientHeight() / 3);
}

// Draws older rows until the message is drawn (reading older history when the list does not hold
// it), then brings it to the middle of the list and highlights it for a moment.
Future<Done> bringIntoView(std::string messageId, ChannelStore& channels, std::weak_ptr<DrawnWindow> drawn, MessageActionState& actions,
    std::shared_ptr<bool> alive)
{
    auto listed = [&] {
        const auto& all = channels.messages.peek();
        return std::any_of(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == messageId; });
    };
    if (!listed() && !co_await channels.revealMessage(messageId))
        co_return Done {};
    auto window = drawn.lock();
    if (!window || !*alive)
        co_return Done {};
    while (!window->draws(channels.messages.peek(), messageId) && window->hasOlder())
        window->drawOlder(channels.messages.peek(), olderMessageRows);
    // The rows are built with the next change of the list's region; the scroll waits for them.
    dom::document().afterChanges([&channels, &actions, messageId, alive] {
        if (!*alive)
            return;
        const auto& all = channels.messages.peek();
        auto found = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == messageId; });
        if (found == all.end())
            return;
        auto row = actions.rows.find(messageRowKey(*found));
        if (row == actions.rows.end())
            return;
        // A jump, not a glide: drawing older rows near the top as it passes would cut a glide short.
        row->second.scrollIntoView(false);
        actions.current.set(row->first);
        actions.highlighted.set(messageId);
        platform().timers.setTimeout(jumpHighlightMs, [&actions, messageId, alive] {
            if (*alive && actions.highlighted.peek() == messageId)
                actions.highlighted.set(std::nullopt);
        });
    });
    co_return Done {};
}

}

Node messageList(ChannelStore& channels, SessionStore& session, UnreadStore& unread, ReaderPosition& reader,
    MessageActionState& messageActions, std::function<std::string(const std::string& userId)> nameOf)
{
    // Work that finishes later (a jump, the tab-order row) does nothing once the list is gone.
    auto alive = std::make_shared<bool>(true);
    onCleanup([alive] { *alive = false; });
    Node marker = el("div").cls("message-list-end").node();
    // The scroller takes the focus itself, so that the keys scroll it, and is where the focus
    // lands on entering the conversation (F6). Tab reaches it only while no row is in the tab
    // order: one stop for the list, a row's own keys scroll it as well.
    El list = el("div").cls("message-list").attr("role", "group").attr("aria-label", "Сообщения");
    list.bindAttr("tabindex", [&messageActions]() -> std::optional<std::string> {
        return messageActions.current.get() ? "-1" : "0";
    });
    Node listNode = list.node();
    auto window = std::make_shared<DrawnWindow>();
    auto mark = std::make_shared<NewMessagesMark>();
    list.show([mark] { return mark->above.get(); }, [mark, listNode] {
        return jumpToNewButton([mark, listNode] {
            if (!mark->divider)
                return;
            listNode.setScrollTop(mark->divider.offsetTop() - dividerInset);
            mark->above.set(mark->isAbove(listNode));
        });
    });
    list.choose(
        [&channels]() -> int {
            if (channels.loading.get())
                return 1;
            return channels.messages.get().empty() ? 2 : 0;
        },
        [](int notice) -> Node {
            if (notice == 1)
                return el("div").cls("message-list-notice").text("Загрузка...");
            if (notice == 2)
                return el("div").cls("message-list-notice").text("Сообщений пока нет — напишите первое");
            return {};
        });
    BubbleActions actions {
        [&channels, &session](const std::string& tempId) {
            if (const auto& user = session.user.peek())
                channels.retry(tempId, PublicUser { user->id, user->username, user->displayName, user->avatarUrl, std::nullopt });
        },
        [&channels](const std::string& tempId) { channels.discard(tempId); },
        MessageActionHooks { &channels, &messageActions, std::move(nameOf),
            [&channels, &messageActions, drawn = std::weak_ptr<DrawnWindow>(window), alive](const std::string& messageId) {
                bringIntoView(messageId, channels, drawn, messageActions, alive);
            } },
    };
    // The row in the tab order: the last one, until the arrow keys (or a jump) choose another
    // that is still drawn.
    effect([&channels, &messageActions, alive] {
        const std::vector<ChatMessage>& all = channels.messages.get();
        untrack([&] {
            const auto& current = messageActions.current.peek();
            if (current && messageActions.rows.count(*current))
                return;
            dom::document().afterChanges([&channels, &messageActions, alive] {
                if (!*alive)
                    return;
                const auto& now = channels.messages.peek();
                const auto& chosen = messageActions.current.peek();
                if (chosen && messageActions.rows.count(*chosen))
                    return;
                messageActions.current.set(now.empty() ? std::nullopt : std::optional<std::string>(messageRowKey(now.back())));
            });
        });
        (void)all;
    });
    // The rows stand in a block of their own rather than as items of the list's flex column: a row
    // added then lays out by itself, where a flex column lays out all its items again (and leaves
    // the browser's collector their throw-away layout records, a send's worth each time).
    El rows = el("div").cls("message-rows").attr("role", "list");
    auto foundRow = std::make_shared<Node>();
    rows.keyedList([&channels, &session, &unread, window, mark, listNode] {
        const std::vector<ChatMessage>& all = channels.messages.get();
        const bool loading = channels.loading.get();
        untrack([&] {
            std::string own = session.user.peek() ? session.user.peek()->id : std::string();
            mark->follow(all, loading, channels.channelId.peek(), unread, own);
        });
        // A channel opened at a message draws it, and the new messages' start.
        std::optional<std::size_t> keep = mark->index(all);
        if (const auto& found = untrack([&] { return channels.found.peek(); })) {
            auto at = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return m.id == *found; });
            if (at != all.end())
                keep = std::min(keep.value_or(all.size()), static_cast<std::size_t>(at - all.begin()));
        }
        return window->rows(all, loading, keep, !channels.newerExists.get(), [&] { return followsEnd(listNode); });
    }, [](const ChatMessage& m) { return messageRowKey(m); },
        [&session, &channels, actions, mark, foundRow](const Field<ChatMessage>& message) {
            std::string own = session.user.peek() ? session.user.peek()->id : std::string();
            auto startsNew = [mark, &message] { return mark->before.get() == message.get().id; };
            auto divider = [mark] {
                Node line = newMessagesDivider();
                mark->divider = line;
                onCleanup([mark, line] {
                    if (mark->divider == line)
                        mark->divider = Node {};
                });
                return line;
            };
            Node row = messageRow(message, own, actions, startsNew, divider);
            dom::bindClass(row, "is-found", [&channels, &message] { return channels.found.get() == message.get().id; });
            if (untrack([&] { return channels.found.peek() == message.peek().id; })) {
                *foundRow = row;
                onCleanup([foundRow, row] {
                    if (*foundRow == row)
                        *foundRow = Node {};
                });
            }
            return row;
        });
    list.child(rows);
    list.child(marker);
    auto endScroll = std::make_shared<EndScroll>();
    list.on("scroll", [listNode, &channels, &reader, window, endScroll, mark](dom::Event&) {
        endScroll->atEnd = isAtEnd(listNode);
        if (endScroll->atEnd && !channels.loading.peek())
            reader.reachedEnd.set(true);
        mark->above.set(mark->isAbove(listNode));
        drawOlderNearTop(listNode, channels, window);
        readNewerNearEnd(listNode, channels);
    });
    // A window of the past goes back to the latest messages at a press, as well as by reading on.
    list.show([&channels] { return channels.newerExists.get() && !channels.loading.get(); }, [&channels] {
        return Node(el("div").cls("jump-to-latest-place").child(el("button")
                                                                    .cls("jump-to-latest")
                                                                    .attr("type", "button")
                                                                    .child(el("span").text("К последним сообщениям"))
                                                                    .onClick([&channels] { channels.jumpToLatest(); })));
    });

    // A load, a send, an arrival or a deletion of the last message brings the end into view; a
    // confirmation, a failure, an edit or a reaction (same count), or messages that go or come
    // above the last one, do not. It is done just before the page is next drawn: the end is
    // then where the frame will draw it, no frame shows the list anywhere else, and the key press
    // or arrival that changed the list ends without waiting for a layout. Changes between two
    // frames make one scroll. A list at its very end stays there when its last row changes.
    // The history of a channel just opened jumps there, as soon as its rows are built: gliding
    // through a long history would only make the reader wait, and so would gliding from far above;
    // and the layout a jump needs, done in the task that built the rows, is done while the frame
    // is awaited rather than after it. A short tail then gets older rows above it until it fills
    // the view.
    // A history whose new messages do not fit on one screen opens at them instead, the divider
    // at the top, and the reader has not seen the end yet.
    auto scrollToEnd = [marker, listNode, &channels, &reader, foundRow, drawn = std::weak_ptr<DrawnWindow>(window),
                           kept = std::weak_ptr<EndScroll>(endScroll), marked = std::weak_ptr<NewMessagesMark>(mark)](bool afterLoad) {
        auto window = drawn.lock();
        auto endScroll = kept.lock();
        auto mark = marked.lock();
        if (!window || !endScroll || !mark)
            return; // the list went with its view meanwhile
        if (afterLoad && *foundRow) {
            // Opened at a message: it stands in view, and the reader is not at the end.
            placeFound(listNode, *foundRow);
            endScroll->atEnd = isAtEnd(listNode);
            drawOlderNearTop(listNode, channels, window);
            readNewerNearEnd(listNode, channels);
            return;
        }
        if (afterLoad && mark->divider && listNode.scrollHeight() - mark->divider.offsetTop() > listNode.clientHeight()) {
            listNode.setScrollTop(mark->divider.offsetTop() - dividerInset);
            endScroll->atEnd = false;
            // What was read above the new messages is drawn with the frame rather than in the task
            // that built the rows below: one task then never builds and lays out the list twice
            // over, and input waits for neither half long.
            dom::document().beforeNextPaint([listNode, &channels, drawn] {
                if (auto window = drawn.lock())
                    drawOlderNearTop(listNode, channels, window);
            });
            return;
        }
        std::int64_t now = platform().timers.now();
        std::optional<std::int64_t> last = std::exchange(endScroll->lastAt, now);
        bool gliding = last && now - *last < endGlideMs;
        // A glide restarted by every arrival falls behind a fast conversation, and keeps the
        // page drawing a frame for every step of it: the end is jumped to from more than a
        // screen away, as it is for a history just loaded, and while the last glide is still
        // under way.
        marker.scrollIntoView(!afterLoad && !gliding && followsEnd(listNode));
        endScroll->atEnd = true;
        reader.reachedEnd.set(true);
        drawOlderNearTop(listNode, channels, window);
        mark->above.set(mark->isAbove(listNode));
    };
    effect([&channels, &reader, endScroll, scrollToEnd, marker, listNode] {
        const std::vector<ChatMessage>& all = channels.messages.get();
        // A page the reader read on to, up or down, joins the list where they are; and while the
        // list does not reach the channel's end, the end is not where anything new stands.
        const std::uint64_t pages = channels.pagesJoined.get();
        const bool joinedPage = pages != std::exchange(endScroll->pagesJoined, pages);
        const bool pastWindow = channels.newerExists.get();
        std::size_t count = all.size();
        std::string last = all.empty() ? std::string() : messageRowKey(all.back());
        bool loading = channels.loading.get();
        bool loaded = endScroll->wasLoading && !loading;
        if (loading && !endScroll->wasLoading)
            untrack([&] { reader.reachedEnd.set(false); });
        endScroll->wasLoading = loading;
        std::optional<ChatMessage> lastMessage = all.empty() ? std::nullopt : std::optional<ChatMessage>(all.back());
        bool lastChanged = lastMessage != endScroll->lastMessage;
        endScroll->lastMessage = std::move(lastMessage);
        if (count == endScroll->scrolledCount && last == endScroll->scrolledLast) {
            // An empty history: its end is in view.
            if (loaded)
                untrack([&] { reader.reachedEnd.set(true); });
            // The same rows; the last one may have grown past the end. Brought back by a jump: a
            // glide would show the row slide up for a change the reader did not make.
            if (lastChanged && endScroll->atEnd && !loading)
                dom::document().beforeNextPaint([marker, listNode] {
                    if (!isAtEnd(listNode))
                        marker.scrollIntoView(false);
                });
            return;
        }
        // Messages that go or come above the last one (a deletion, older history read back to a
        // quoted message) leave the reader where they are.
        const bool changedAbove = !loading && !loaded && endScroll->scrolledCount != std::numeric_limits<std::size_t>::max()
            && !last.empty() && last == endScroll->scrolledLast;
        endScroll->scrolledCount = count;
        endScroll->scrolledLast = std::move(last);
        if (changedAbove || (!loaded && (joinedPage || pastWindow)))
            return;
        if (loaded) {
            ++endScroll->histories;
            dom::document().afterChanges([scrollToEnd] { scrollToEnd(true); });
            return;
        }
        endScroll->askedAfter = endScroll->histories;
        if (std::exchange(endScroll->queued, true))
            return;
        dom::document().beforeNextPaint([scrollToEnd, kept = std::weak_ptr<EndScroll>(endScroll)] {
            auto endScroll = kept.lock();
            if (!endScroll)
                return;
            endScroll->queued = false;
            if (endScroll->askedAfter == endScroll->histories)
                scrollToEnd(false);
        });
    });
    return list;
}

}

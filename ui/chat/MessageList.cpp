#include "chat/MessageList.h"

#include "chat/MessageBubble.h"
#include "dom/Builder.h"
#include "dom/Document.h"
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
    template<class FollowingEnd>
    std::vector<ChatMessage> rows(const std::vector<ChatMessage>& all, bool loading, FollowingEnd followingEnd)
    {
        m_moves.get();
        std::size_t start = locate(all, loading);
        if (all.size() - start > followedMessageRows && followingEnd())
            start = all.size() - messageTailRows;
        m_start = start;
        m_oldestId = start < all.size() ? std::optional<std::string>(all[start].id) : std::nullopt;
        return std::vector<ChatMessage>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
    }

    bool hasOlder() const { return m_start > 0; }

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
    std::size_t locate(const std::vector<ChatMessage>& all, bool loading)
    {
        // While loading the list holds only what was sent or received meanwhile.
        if (loading) {
            m_fromTail = true;
            return 0;
        }
        if (m_fromTail) {
            m_fromTail = false;
            return all.size() > messageTailRows ? all.size() - messageTailRows : 0;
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

// An entry keeps its row from sending to confirmation (when the service's id replaces the
// temporary one) by the clientTempId it carries throughout.
std::string rowKey(const ChatMessage& m)
{
    return m.clientTempId ? "c:" + *m.clientTempId : "m:" + m.id;
}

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
    // When the end was last scrolled to.
    std::optional<std::int64_t> lastAt;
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
// where it is: the list scrolls down by as much as the new rows above added.
void drawOlderNearTop(const Node& list, ChannelStore& channels, DrawnWindow& window)
{
    while (window.hasOlder() && list.scrollTop() < list.clientHeight()) {
        double height = list.scrollHeight();
        double top = list.scrollTop();
        window.drawOlder(channels.messages.peek(), olderMessageRows);
        list.setScrollTop(top + list.scrollHeight() - height);
    }
}

}

Node messageList(ChannelStore& channels, SessionStore& session)
{
    Node marker = el("div").cls("message-list-end").node();
    El list = el("div").cls("message-list");
    Node listNode = list.node();
    auto window = std::make_shared<DrawnWindow>();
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
    };
    // The rows stand in a block of their own rather than as items of the list's flex column: a row
    // added then lays out by itself, where a flex column lays out all its items again (and leaves
    // the browser's collector their throw-away layout records, a send's worth each time).
    El rows = el("div").cls("message-rows");
    rows.keyedList([&channels, window, listNode] {
        return window->rows(channels.messages.get(), channels.loading.get(), [&] { return followsEnd(listNode); });
    }, rowKey,
        [&session, actions](const Field<ChatMessage>& message) {
            std::string own = session.user.peek() ? session.user.peek()->id : std::string();
            return messageRow(message, own, actions);
        });
    list.child(rows);
    list.child(marker);
    auto endScroll = std::make_shared<EndScroll>();
    list.on("scroll", [listNode, &channels, window, endScroll](dom::Event&) {
        endScroll->atEnd = isAtEnd(listNode);
        drawOlderNearTop(listNode, channels, *window);
    });

    // A load, a send, an arrival or a deletion brings the end into view; a confirmation or a
    // failure (same count) does not. It is done just before the page is next drawn: the end is
    // then where the frame will draw it, no frame shows the list anywhere else, and the key press
    // or arrival that changed the list ends without waiting for a layout. Changes between two
    // frames make one scroll. A list at its very end stays there when its last row changes.
    // The history of a channel just opened jumps there, as soon as its rows are built: gliding
    // through a long history would only make the reader wait, and so would gliding from far above;
    // and the layout a jump needs, done in the task that built the rows, is done while the frame
    // is awaited rather than after it. A short tail then gets older rows above it until it fills
    // the view.
    auto scrollToEnd = [marker, listNode, &channels, drawn = std::weak_ptr<DrawnWindow>(window),
                           kept = std::weak_ptr<EndScroll>(endScroll)](bool afterLoad) {
        auto window = drawn.lock();
        auto endScroll = kept.lock();
        if (!window || !endScroll)
            return; // the list went with its view meanwhile
        std::int64_t now = platform().timers.now();
        std::optional<std::int64_t> last = std::exchange(endScroll->lastAt, now);
        bool gliding = last && now - *last < endGlideMs;
        // A glide restarted by every arrival falls behind a fast conversation, and keeps the
        // page drawing a frame for every step of it: the end is jumped to from more than a
        // screen away, as it is for a history just loaded, and while the last glide is still
        // under way.
        marker.scrollIntoView(!afterLoad && !gliding && followsEnd(listNode));
        endScroll->atEnd = true;
        drawOlderNearTop(listNode, channels, *window);
    };
    effect([&channels, endScroll, scrollToEnd, marker, listNode] {
        const std::vector<ChatMessage>& all = channels.messages.get();
        std::size_t count = all.size();
        std::string last = all.empty() ? std::string() : rowKey(all.back());
        bool loading = channels.loading.get();
        bool loaded = endScroll->wasLoading && !loading;
        endScroll->wasLoading = loading;
        std::optional<ChatMessage> lastMessage = all.empty() ? std::nullopt : std::optional<ChatMessage>(all.back());
        bool lastChanged = lastMessage != endScroll->lastMessage;
        endScroll->lastMessage = std::move(lastMessage);
        if (count == endScroll->scrolledCount && last == endScroll->scrolledLast) {
            // The same rows; the last one may have grown past the end. Brought back by a jump: a
            // glide would show the row slide up for a change the reader did not make.
            if (lastChanged && endScroll->atEnd && !loading)
                dom::document().beforeNextPaint([marker, listNode] {
                    if (!isAtEnd(listNode))
                        marker.scrollIntoView(false);
                });
            return;
        }
        endScroll->scrolledCount = count;
        endScroll->scrolledLast = std::move(last);
        if (loaded) {
            dom::document().afterChanges([scrollToEnd] { scrollToEnd(true); });
            return;
        }
        if (std::exchange(endScroll->queued, true))
            return;
        dom::document().beforeNextPaint([scrollToEnd, kept = std::weak_ptr<EndScroll>(endScroll)] {
            if (auto endScroll = kept.lock())
                endScroll->queued = false;
            scrollToEnd(false);
        });
    });
    return list;
}

}

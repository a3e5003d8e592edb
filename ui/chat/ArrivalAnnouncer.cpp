#include "chat/ArrivalAnnouncer.h"

#include "chat/SpokenMessage.h"
#include "dom/Builder.h"

#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tovik {

using dom::el;
using dom::Node;

namespace {

// Lines kept in the region: what was read out goes, so the region stays small in a busy channel.
constexpr std::size_t keptLines = 5;

struct Heard {
    std::optional<std::string> channel;
    // The channel's history has arrived: what comes after it is news.
    bool settled { false };
    // The ids listed so far; those no longer listed are let go now and then.
    std::unordered_set<std::string> ids;
    std::deque<Node> lines;

    void knowOnly(const std::vector<ChatMessage>& all)
    {
        ids.clear();
        for (const ChatMessage& message : all)
            ids.insert(message.id);
    }
};

void say(Heard& heard, const Node& region, const std::string& text)
{
    Node line = el("p").text(text).node();
    region.append(line);
    heard.lines.push_back(line);
    if (heard.lines.size() > keptLines) {
        heard.lines.front().remove();
        heard.lines.pop_front();
    }
}

}

Node arrivalAnnouncer(ChannelStore& channels, SessionStore& session)
{
    Node region = el("div")
                      .cls("visually-hidden")
                      .attr("role", "log")
                      .attr("aria-live", "polite")
                      .attr("aria-label", "Новые сообщения")
                      .node();
    auto heard = std::make_shared<Heard>();
    effect([&channels, &session, heard, region] {
        const std::vector<ChatMessage>& all = channels.messages.get();
        const std::optional<std::string>& channel = channels.channelId.get();
        const bool loading = channels.loading.get();
        untrack([&] {
            if (channel != heard->channel || loading || !heard->settled) {
                // Another channel, or its history on the way: what it lists is known, not news.
                heard->channel = channel;
                heard->settled = !loading;
                heard->knowOnly(all);
                return;
            }
            // Arrivals join the end: the news is what follows the last message already known.
            auto firstNew = all.end();
            while (firstNew != all.begin() && !heard->ids.count(std::prev(firstNew)->id))
                --firstNew;
            std::vector<std::string> news;
            const std::string own = session.user.peek() ? session.user.peek()->id : std::string();
            for (auto it = firstNew; it != all.end(); ++it) {
                heard->ids.insert(it->id);
                // A send is listed under a temporary id until confirmed; either way it is one's own.
                if (!it->state && it->authorId != own)
                    news.push_back(spokenArrival(*it));
            }
            // Of a burst in one change only what stays in the region is written.
            for (std::size_t i = news.size() > keptLines ? news.size() - keptLines : 0; i < news.size(); ++i)
                say(*heard, region, news[i]);
            if (heard->ids.size() > 2 * all.size() + 64)
                heard->knowOnly(all);
        });
    });
    return region;
}

}

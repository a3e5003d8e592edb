#include "chat/ArrivalAnnouncer.h"

#include "chat/SpokenMessage.h"
#include "dom/Builder.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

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
    std::unordered_set<std::string> ids;
    std::deque<Node> lines;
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
                heard->ids.clear();
                for (const ChatMessage& message : all)
                    heard->ids.insert(message.id);
                return;
            }
            const std::string own = session.user.peek() ? session.user.peek()->id : std::string();
            for (const ChatMessage& message : all) {
                // A send is listed under a temporary id until confirmed; either way it is one's own.
                if (!heard->ids.insert(message.id).second || message.state || message.authorId == own)
                    continue;
                say(*heard, region, spokenArrival(message));
            }
        });
    });
    return region;
}

}

/*
 * Ties the message search to the open conversation and recognises its shortcut. An effect hands
 * the search the current channel id, and a chosen result goes back to the channel store, which
 * opens that channel at the message.
 */
#include "chat/ConversationSearch.h"

#include "dom/Builder.h"
#include "keyboard/KeyChord.h"
#include "search/MessageSearch.h"
#include "search/SearchBox.h"

namespace tovik {

using dom::el;

dom::Node conversationSearch(ChannelStore& channels, std::function<void()> close)
{
    MessageSearch& search = searchInConversation();
    // Always the open conversation's messages, whichever that is.
    effect([&channels, &search] {
        const std::optional<std::string>& channel = channels.channelId.get();
        // Untracked, so that fields read inside setChannel do not make this effect run again.
        untrack([&] { search.setChannel(channel); });
    });
    SearchBoxProps props;
    props.label = "Поиск в беседе";
    props.idPrefix = "conversation-search";
    props.open = [&channels](const SearchResult& result) { channels.openChannelAt(result.message.channelId, result.message.id); };
    props.close = std::move(close);
    return el("div").cls("conversation-search").child(searchBox(search, std::move(props)));
}

bool isConversationSearchKey(const dom::Event& event)
{
    static const KeyChord chord { true, false, false, { "f", "F" }, { "KeyF" } };
    return chord.matches(event);
}

}

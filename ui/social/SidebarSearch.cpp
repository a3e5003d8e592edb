/*
 * Turns typed text into conversation matches and puts them, together with the message search, into
 * one search box. The box asks matchingConversations for each query, and a match carries a closure
 * that calls the sidebar's own select with its channel and peer. The stores are captured by
 * reference and must outlive the panel, while the props are copied.
 */
#include "social/SidebarSearch.h"

#include "dom/Builder.h"
#include "keyboard/KeyChord.h"
#include "search/MessageSearch.h"
#include "search/SearchBox.h"
#include "session/TextRules.h"
#include "social/SocialDirectory.h"

namespace tovik {

using dom::el;

std::vector<ConversationMatch> matchingConversations(const std::string& query, const SocialStore& social, const SidebarProps& props)
{
    std::vector<ConversationMatch> found;
    const std::string needle = lowerText(trimText(query));
    // A blank query must stop here, because an empty needle is found in every name and would list
    // everyone.
    if (needle.empty())
        return found;
    const std::vector<Space>& spaces = social.spaces.get();
    for (const PublicUser& user : social.friends.get()) {
        // A friend with no direct-message channel is left out even when the name matches, as there
        // would be nothing to open.
        std::optional<std::string> channel = directMessageChannel(user.id, spaces);
        if (!channel || !friendMatches(user, needle))
            continue;
        found.push_back({ "f:" + user.id, user.displayName, "Личные сообщения", [select = props.select, channel = *channel, user] {
                             select(channel, user);
                         } });
    }
    for (const Space& space : spaces) {
        if (space.isDm)
            continue;
        for (const Channel& channel : space.channels) {
            if (channel.type != ChannelType::Text || lowerText(channel.name).find(needle) == std::string::npos)
                continue;
            found.push_back({ "c:" + channel.id, "#" + channel.name, space.name,
                [select = props.select, id = channel.id] { select(id, std::nullopt); } });
        }
    }
    return found;
}

// In a direct-message space the first member who is not the user gives the name. An unlisted
// space, or one with no other member, falls back to the general label.
std::string placeOfResult(const SearchResult& result, const std::vector<Space>& spaces, const std::string& ownUserId)
{
    if (result.space.isDm) {
        for (const Space& space : spaces) {
            if (space.id != result.space.id)
                continue;
            for (const PublicUser& member : space.members) {
                if (member.id != ownUserId)
                    return member.displayName;
            }
        }
        return "Личные сообщения";
    }
    return "#" + result.channel.name + " · " + result.space.name;
}

dom::Node sidebarSearch(SocialStore& social, SessionStore& session, const SidebarProps& props, std::function<void()> close)
{
    SearchBoxProps box;
    box.label = "Поиск по беседам и сообщениям";
    box.idPrefix = "everywhere-search";
    box.conversations = [&social, props](const std::string& query) { return matchingConversations(query, social, props); };
    box.placeOf = [&social, &session](const SearchResult& result) {
        const auto& user = session.user.peek();
        // Signed out, the own id is empty, so the first member listed is named.
        return placeOfResult(result, social.spaces.peek(), user ? user->id : std::string());
    };
    box.open = props.openMessage;
    box.close = std::move(close);
    return el("div").cls("sidebar-search-panel").child(searchBox(searchEverywhere(), std::move(box)));
}

bool isSearchEverywhereKey(const dom::Event& event)
{
    static const KeyChord chord { true, false, false, { "k", "K" }, { "KeyK" } };
    return chord.matches(event);
}

}

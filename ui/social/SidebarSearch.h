#pragma once

#include "dom/Node.h"
#include "search/SearchBox.h"
#include "session/SessionStore.h"
#include "social/Sidebar.h"
#include "social/SocialStore.h"

#include <functional>
#include <string>
#include <vector>

namespace tovik {

// The search across everything, opened by the magnifier at the sidebar's top or Ctrl+K: first the
// conversations whose name matches (friends, the channels of spaces), then the messages of every
// conversation. Build inside a view.
dom::Node sidebarSearch(SocialStore& social, SessionStore& session, const SidebarProps& props, std::function<void()> close);

// The friends and text channels whose name holds `query` (case aside), friends first, each opening
// as its sidebar row would.
std::vector<ConversationMatch> matchingConversations(const std::string& query, const SocialStore& social, const SidebarProps& props);

// Where a found message was said, as its result names it: the friend of a direct-message space,
// otherwise "#" and the channel with its space.
std::string placeOfResult(const SearchResult& result, const std::vector<Space>& spaces, const std::string& ownUserId);

// Ctrl+K (that key whatever the keyboard layout writes on it) opens the search across everything.
bool isSearchEverywhereKey(const dom::Event& event);

}

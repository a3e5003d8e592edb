#pragma once

#include "dom/Node.h"
#include "search/MessageSearch.h"

#include <functional>
#include <string>
#include <vector>

namespace tovik {

// A conversation whose name matches the query, found among what the program holds (a friend, a
// channel): listed at once, above the messages the service finds.
struct ConversationMatch {
    std::string key;
    std::string name;
    std::string detail; // what it is: "Личные сообщения", the space's name
    std::function<void()> open;

    bool operator==(const ConversationMatch& other) const { return key == other.key && name == other.name && detail == other.detail; }
};

struct SearchBoxProps {
    // Names the field (its label and placeholder) and the ids of the box's parts (unique on the
    // page): the field's is the prefix + "-field".
    std::string label;
    std::string idPrefix;
    // The conversations whose name matches the query (read as tracked fields); left empty, the
    // box lists messages only.
    std::function<std::vector<ConversationMatch>(const std::string& query)> conversations;
    // Where a message was found, for its result's line: the friend, or "#" and the channel.
    std::function<std::string(const SearchResult&)> placeOf;
    // A result was chosen; the box is closed after it.
    std::function<void(const SearchResult&)> open;
    // Escape, the close button, or a choice made.
    std::function<void()> close;
};

// A search field with its results below it as the user types: the matching conversations under
// "Беседы", the service's matches under "Сообщения" (the author, where, the date, and the text
// with the match marked), or what stands in the way ("Ничего не найдено", the service out of
// reach, with the query kept). Up and Down move through the results, Enter opens one, Escape
// closes the box. For screen readers the field is a combobox over a listbox of options. Build
// inside a view; the field takes the focus when the box is put into the document.
dom::Node searchBox(MessageSearch& search, SearchBoxProps props);

}

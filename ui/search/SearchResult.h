#pragma once

#include "api/Records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// Where the matched words stand in a snippet, counted in characters (code points) of its text.
struct SnippetMatch {
    std::size_t start { 0 };
    std::size_t length { 0 };

    bool operator==(const SnippetMatch&) const = default;
};

// The part of a found message's text that a result shows, with its matches.
struct Snippet {
    std::string text;
    std::vector<SnippetMatch> matches;

    bool operator==(const Snippet&) const = default;
};

// The space a found message belongs to.
struct SearchSpace {
    std::string id;
    std::string name;
    bool isDm { false };

    bool operator==(const SearchSpace&) const = default;
};

// One match of "/search/messages": the message, its channel and space, and its snippet.
struct SearchResult {
    Message message;
    Channel channel;
    SearchSpace space;
    Snippet snippet;

    bool operator==(const SearchResult&) const = default;
};

// The service's answer to a search, newest match first; none for a text that is not JSON or not a
// list of results. `text` must be well-formed UTF-8, as apiGetText gives it.
std::optional<std::vector<SearchResult>> readSearchResults(std::string_view text);

// A snippet cut into its plain and marked runs, in order, as UTF-8 text. Matches that overlap one
// before them, run past the text's end or are empty are left out: the text is shown whatever the
// offsets say.
struct SnippetPiece {
    std::string text;
    bool marked { false };

    bool operator==(const SnippetPiece&) const = default;
};
std::vector<SnippetPiece> snippetPieces(const Snippet& snippet);

void from_json(const nlohmann::json& j, SnippetMatch& v);
void from_json(const nlohmann::json& j, Snippet& v);
void from_json(const nlohmann::json& j, SearchSpace& v);
void from_json(const nlohmann::json& j, SearchResult& v);

}

/*
 * Reads the service's JSON answer to a message search into typed results and cuts a snippet into
 * marked and plain runs for display. Reading is strict: the from_json overloads throw on a missing
 * key or a wrong type, and readSearchResults turns that into an empty optional, so one bad entry
 * refuses the whole answer. Cutting is lenient: a match that cannot be right is skipped, and the
 * pieces still add up to the whole text.
 */
#include "search/SearchResult.h"

#include "api/JsonReader.h"
#include "base/Utf8.h"

#include <algorithm>

namespace tovik {

namespace {

// A count of characters: a whole number, not below zero (the library would wrap a negative one).
std::size_t characterCount(const nlohmann::json& j, const char* key)
{
    const nlohmann::json& value = j.at(key);
    if (!value.is_number_unsigned())
        throw nlohmann::json::type_error::create(302, std::string(key) + " is not a count", &value);
    return value.get<std::size_t>();
}

}

void from_json(const nlohmann::json& j, SnippetMatch& v)
{
    v.start = characterCount(j, "start");
    v.length = characterCount(j, "length");
}

void from_json(const nlohmann::json& j, Snippet& v)
{
    v.text = j.at("text").get<std::string>();
    v.matches = j.at("matches").get<std::vector<SnippetMatch>>();
}

void from_json(const nlohmann::json& j, SearchSpace& v)
{
    v.id = j.at("id").get<std::string>();
    v.name = j.at("name").get<std::string>();
    v.isDm = j.at("isDm").get<bool>();
}

void from_json(const nlohmann::json& j, SearchResult& v)
{
    v.message = j.at("message").get<Message>();
    v.channel = j.at("channel").get<Channel>();
    v.space = j.at("space").get<SearchSpace>();
    v.snippet = j.at("snippet").get<Snippet>();
}

std::optional<std::vector<SearchResult>> readSearchResults(std::string_view text)
{
    std::optional<nlohmann::json> value = readJson(text);
    if (!value || !value->is_array())
        return std::nullopt;
    try {
        return value->get<std::vector<SearchResult>>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::vector<SnippetPiece> snippetPieces(const Snippet& snippet)
{
    // Where each character starts, in bytes, and the end.
    std::vector<std::size_t> starts;
    // nextCodePoint moves `i` past one character, so "ад" gives the starts 0 and 2, and the end
    // added below is 4.
    for (std::size_t i = 0; i < snippet.text.size();) {
        starts.push_back(i);
        nextCodePoint(snippet.text, i);
    }
    const std::size_t characters = starts.size();
    starts.push_back(snippet.text.size());

    std::vector<SnippetPiece> pieces;
    auto add = [&](std::size_t from, std::size_t to, bool marked) {
        if (from < to)
            pieces.push_back({ snippet.text.substr(starts[from], starts[to] - starts[from]), marked });
    };
    std::size_t at = 0;
    for (const SnippetMatch& match : snippet.matches) {
        // The order of these tests matters: `start` is known to be below the character count
        // before it is subtracted, so the difference cannot wrap. In a text of 5 characters a
        // match at 3 with length 5 is skipped, as 5 is more than 2.
        if (match.length == 0 || match.start < at || match.start >= characters || match.length > characters - match.start)
            continue;
        add(at, match.start, false);
        add(match.start, match.start + match.length, true);
        at = match.start + match.length;
    }
    add(at, characters, false);
    return pieces;
}

}

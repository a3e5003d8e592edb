#include "search/MessageSearch.h"

#include "api/ApiClient.h"
#include "base/Utf8.h"
#include "session/TextRules.h"

namespace tovik {

namespace {

std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        nextCodePoint(text, i);
    return count;
}

}

void MessageSearch::setQuery(std::string text)
{
    query.set(std::move(text));
    schedule();
}

void MessageSearch::setChannel(std::optional<std::string> channel)
{
    if (channelId.peek() == channel)
        return;
    channelId.set(std::move(channel));
    schedule();
}

void MessageSearch::schedule()
{
    // Whatever was asked before no longer answers the query.
    ++m_asked;
    m_pause.stop();
    const std::string trimmed = trimText(query.peek());
    if (trimmed.empty() || characterCount(trimmed) < searchMinLength) {
        batch([&] {
            status.set(trimmed.empty() ? SearchStatus::Idle : SearchStatus::TooShort);
            results.set({});
        });
        return;
    }
    status.set(SearchStatus::Searching);
    m_pause.start(searchPauseMs, [this] { run(); });
}

void MessageSearch::retry()
{
    if (status.peek() != SearchStatus::Unreachable && status.peek() != SearchStatus::Failed)
        return;
    ++m_asked;
    m_pause.stop();
    status.set(SearchStatus::Searching);
    run();
}

Future<Done> MessageSearch::run()
{
    const std::uint64_t asked = ++m_asked;
    std::string path = "/search/messages?q=" + pathSegment(trimText(query.peek()));
    if (const auto& channel = channelId.peek())
        path += "&channelId=" + pathSegment(*channel);
    ApiResult<std::string> answer = co_await apiGetText(std::move(path));
    if (asked != m_asked)
        co_return Done {};
    if (!answer.ok()) {
        // No answer at all: the query stays, for another try; a refusal is the search's failure.
        const bool refused = apiErrorOf(answer.error()) != nullptr;
        status.set(refused ? SearchStatus::Failed : SearchStatus::Unreachable);
        co_return Done {};
    }
    std::optional<std::vector<SearchResult>> found = readSearchResults(answer.value());
    batch([&] {
        status.set(found ? SearchStatus::Found : SearchStatus::Failed);
        results.set(found ? std::move(*found) : std::vector<SearchResult> {});
    });
    co_return Done {};
}

void MessageSearch::clear()
{
    ++m_asked;
    m_pause.stop();
    batch([&] {
        query.set({});
        channelId.set(std::nullopt);
        status.set(SearchStatus::Idle);
        results.set({});
    });
}

MessageSearch& searchEverywhere()
{
    static MessageSearch search;
    return search;
}

MessageSearch& searchInConversation()
{
    static MessageSearch search;
    return search;
}

}

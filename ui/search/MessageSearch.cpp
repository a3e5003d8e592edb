/*
 * Turns typing into searches on the service and lets only the newest one's answer through. A
 * change of query or channel goes to schedule, which bumps m_asked and starts the pause; run then
 * sends the request and publishes the answer, and loadMore appends older pages. Both compare
 * m_asked after their co_await, so whatever bumps it also discards answers still on their way.
 */
#include "search/MessageSearch.h"

#include "api/ApiClient.h"
#include "base/Utf8.h"
#include "session/TextRules.h"

#include <algorithm>

namespace tovik {

namespace {

// Counts code points, not bytes: "да" is 4 bytes but 2 characters, so it is still too short. The
// loop relies on nextCodePoint moving i forward.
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
    // Choosing the channel already set must not restart the pause or discard an answer on its way.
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
            moreExist.set(false);
            loadingMore.set(false);
        });
        return;
    }
    // The results already listed stay until run replaces them. loadingMore is cleared here because
    // a loadMore that finds m_asked changed returns without touching it.
    batch([&] {
        status.set(SearchStatus::Searching);
        moreExist.set(false);
        loadingMore.set(false);
    });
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

std::string MessageSearch::searchPath() const
{
    std::string path = "/search/messages?q=" + pathSegment(trimText(query.peek()));
    if (const auto& channel = channelId.peek())
        path += "&channelId=" + pathSegment(*channel);
    return path;
}

Future<Done> MessageSearch::run()
{
    const std::uint64_t asked = ++m_asked;
    ApiResult<std::string> answer = co_await apiGetText(searchPath());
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
        // The size has to be read before the next line moves the vector out of found.
        moreExist.set(found && found->size() >= searchPageSize);
        results.set(found ? std::move(*found) : std::vector<SearchResult> {});
        answers.set(answers.peek() + 1);
    });
    co_return Done {};
}

Future<Done> MessageSearch::loadMore()
{
    if (status.peek() != SearchStatus::Found || !moreExist.peek() || loadingMore.peek() || results.peek().empty())
        co_return Done {};
    // Not a new question: the one asked stays current, and typing on drops this answer.
    const std::uint64_t asked = m_asked;
    loadingMore.set(true);
    // The id of the last listed match is the cursor: the service is asked for what lies before it.
    ApiResult<std::string> answer = co_await apiGetText(searchPath() + "&before=" + pathSegment(results.peek().back().message.id));
    if (asked != m_asked)
        co_return Done {};
    std::optional<std::vector<SearchResult>> older = answer.ok() ? readSearchResults(answer.value()) : std::nullopt;
    batch([&] {
        loadingMore.set(false);
        if (!older)
            return;
        // Judged by the whole answer, before repeats are dropped: 25 matches of which 2 are
        // already listed add 23 rows, and more may still follow.
        moreExist.set(older->size() >= searchPageSize);
        std::vector<SearchResult> all = results.peek();
        for (SearchResult& result : *older) {
            const bool listed = std::any_of(all.begin(), all.end(), [&](const SearchResult& r) { return r.message.id == result.message.id; });
            if (!listed)
                all.push_back(std::move(result));
        }
        results.set(std::move(all));
    });
    co_return Done {};
}

void MessageSearch::clear()
{
    // With the count bumped, a request already sent cannot fill the emptied fields when its answer
    // comes.
    ++m_asked;
    m_pause.stop();
    batch([&] {
        query.set({});
        channelId.set(std::nullopt);
        status.set(SearchStatus::Idle);
        results.set({});
        moreExist.set(false);
        loadingMore.set(false);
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

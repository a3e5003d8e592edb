#pragma once

#include "base/Future.h"
#include "base/Result.h"
#include "base/Reactive.h"
#include "platform/Timers.h"
#include "search/SearchResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// Typing pauses this long before the query goes to the service.
inline constexpr std::int64_t searchPauseMs = 250;
// The service answers nothing shorter.
inline constexpr std::size_t searchMinLength = 3;
// Matches in one answer of the service at most: a full answer may have more behind it.
inline constexpr std::size_t searchPageSize = 25;

enum class SearchStatus {
    Idle,        // nothing typed
    TooShort,    // fewer than searchMinLength characters
    Searching,   // waiting for the pause or the answer
    Found,       // `results` hold the answer (perhaps none)
    Unreachable, // no answer came; the query stays for another try
    Failed,      // the service refused it
};

// One search over the messages: of every conversation the user is in, or of one. The query is
// sent searchPauseMs after the last change of it; an answer to any query but the latest is
// dropped, so what is shown always answers what stands in the field. Operations never fail
// towards views: outcomes land in the fields.
class MessageSearch {
public:
    MessageSearch() = default;
    MessageSearch(const MessageSearch&) = delete;
    MessageSearch& operator=(const MessageSearch&) = delete;

    Field<std::string> query;
    // The conversation searched, or none for all of them.
    Field<std::optional<std::string>> channelId;
    Field<SearchStatus> status { SearchStatus::Idle };
    Field<std::vector<SearchResult>> results;
    // Bumped when an answer to a new query replaces the results (not when more join them).
    Field<std::uint64_t> answers { 0 };
    // The last answer was full: older matches may follow (loadMore).
    Field<bool> moreExist { false };
    Field<bool> loadingMore { false };

    void setQuery(std::string text);
    void setChannel(std::optional<std::string> channel);
    // Asks again at once (after the service was unreachable, say).
    void retry();
    // Asks for the matches older than the last one listed, and appends them; nothing while they
    // are on their way or none may follow. A failure leaves the list as it was, to ask again.
    Future<Done> loadMore();
    // Nothing typed, nothing found, nothing on its way.
    void clear();

private:
    void schedule();
    Future<Done> run();
    std::string searchPath() const;

    Timer m_pause;
    // Counts the queries asked: an answer applies only to the latest.
    std::uint64_t m_asked { 0 };
};

// The process's two searches: across everything (the sidebar's) and in the open conversation.
MessageSearch& searchEverywhere();
MessageSearch& searchInConversation();

}

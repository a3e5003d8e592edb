#include "chat/HistoryMerge.h"

#include <optional>
#include <unordered_map>

namespace tovik {

namespace {

// Only this program sets a sending state; whatever comes from the service is confirmed.
Message confirmedCopy(Message message)
{
    message.state.reset();
    return message;
}

std::string tempKey(const Message& m)
{
    return m.authorId + '\n' + *m.clientTempId;
}

bool sameClientTempId(const Message& a, const Message& b)
{
    return a.clientTempId && b.clientTempId && *a.clientTempId == *b.clientTempId && a.authorId == b.authorId;
}

}

bool sameMessage(const Message& a, const Message& b)
{
    return a.id == b.id || sameClientTempId(a, b);
}

std::vector<Message> mergeHistory(std::vector<Message> history, const std::vector<Message>& listed)
{
    for (Message& message : history)
        message.state.reset();
    if (listed.empty())
        return history;
    // What was listed is a few entries at most; the answer may hold thousands.
    std::vector<bool> held(listed.size(), false);
    for (const Message& message : history) {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (!held[i] && sameMessage(message, listed[i]))
                held[i] = true;
        }
    }
    history.reserve(history.size() + listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (!held[i])
            history.push_back(listed[i]);
    }
    return history;
}

std::vector<Message> mergeCaughtUp(const std::vector<Message>& listed, const CatchUpSnapshot& snapshot,
    const std::vector<Message>& pages, bool complete)
{
    // Each page message once, by id and by its author's clientTempId.
    std::unordered_map<std::string, std::size_t> byId;
    std::unordered_map<std::string, std::size_t> byTemp;
    std::vector<Message> page;
    page.reserve(pages.size());
    for (const Message& message : pages) {
        if (byId.count(message.id) || (message.clientTempId && byTemp.count(tempKey(message))))
            continue;
        byId.emplace(message.id, page.size());
        if (message.clientTempId)
            byTemp.emplace(tempKey(message), page.size());
        page.push_back(confirmedCopy(message));
    }
    auto inPage = [&](const Message& m) -> std::optional<std::size_t> {
        if (auto found = byId.find(m.id); found != byId.end())
            return found->second;
        if (m.clientTempId) {
            if (auto found = byTemp.find(tempKey(m)); found != byTemp.end())
                return found->second;
        }
        return std::nullopt;
    };

    // The messages read again are the first ones after the split in the service's order: once the
    // pages hold as many messages as there are of them, each one still there is among them.
    const bool decided = complete || page.size() >= snapshot.rechecked.size();
    std::vector<Message> older;
    std::vector<Message> rest;
    for (const Message& m : listed) {
        if (auto at = inPage(m)) {
            // The page's record in its place; the row keeps the clientTempId it was sent with.
            if (m.clientTempId && !page[*at].clientTempId)
                page[*at].clientTempId = m.clientTempId;
            continue;
        }
        if (snapshot.older.count(m.id)) {
            older.push_back(m);
            continue;
        }
        if (decided && snapshot.rechecked.count(m.id))
            continue; // deleted meanwhile
        rest.push_back(m);
    }
    std::vector<Message> out;
    out.reserve(older.size() + page.size() + rest.size());
    for (Message& m : older)
        out.push_back(std::move(m));
    for (Message& m : page)
        out.push_back(std::move(m));
    for (Message& m : rest)
        out.push_back(std::move(m));
    return out;
}

}

/*
 * Holds the drafts as one reactive map and writes it to storage, whole, after a change made
 * through set(). The user id from begin() says whose entry is written; without one, changes stay
 * in memory.
 */
#include "chat/Drafts.h"

namespace tovik {

namespace {

std::map<std::string, std::string> readDrafts(const nlohmann::json& stored)
{
    std::map<std::string, std::string> out;
    if (!stored.is_object())
        return out;
    // Entries that are not strings, or are empty, are skipped, which keeps the rule that a channel
    // without a draft is absent.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().is_string() && !it.value().get_ref<const std::string&>().empty())
            out[it.key()] = it.value().get<std::string>();
    }
    return out;
}

}

void Drafts::begin(const std::string& userId)
{
    m_userId = userId;
    texts.set(readDrafts(m_storage.read(userId)));
}

void Drafts::end()
{
    m_userId.reset();
    // Set directly rather than through set(), so emptying the map here does not overwrite the
    // stored drafts.
    texts.set({});
}

void Drafts::erase(const std::string& userId)
{
    if (m_userId == userId)
        end();
    m_storage.erase(userId);
}

std::string Drafts::of(const std::string& channelId) const
{
    const auto& all = texts.get();
    auto found = all.find(channelId);
    return found == all.end() ? std::string() : found->second;
}

void Drafts::set(const std::string& channelId, std::string text)
{
    const auto& current = texts.peek();
    auto found = current.find(channelId);
    // Removing an absent draft, or setting "hi" over "hi", returns here, with nothing announced or
    // written.
    if (text.empty() ? found == current.end() : (found != current.end() && found->second == text))
        return;
    auto next = current;
    if (text.empty())
        next.erase(channelId);
    else
        next[channelId] = std::move(text);
    texts.set(std::move(next));
    if (!m_userId)
        return;
    const auto& all = texts.peek();
    // When the last draft goes, a null JSON value is passed instead of an empty object.
    m_storage.write(*m_userId, all.empty() ? nlohmann::json() : nlohmann::json(all));
}

Drafts& drafts()
{
    static Drafts store;
    return store;
}

}

#pragma once

#include "base/Reactive.h"
#include "chat/UserStorage.h"

#include <map>
#include <optional>
#include <string>

namespace tovik {

// The page-storage key of every user's drafts.
inline constexpr const char* draftsStorageKey = "tovik-drafts";

// The composer's unsent text per conversation, kept in the page's own storage per signed-in user:
// switching to another conversation and back, or starting the program again, brings the draft
// back. A draft goes once it is sent (or emptied), and all of a user's go at their sign-out.
class Drafts {
public:
    Drafts() = default;
    Drafts(const Drafts&) = delete;
    Drafts& operator=(const Drafts&) = delete;

    // Channel id → its draft; a channel without one is absent.
    Field<std::map<std::string, std::string>> texts;

    // A signed-in period begins: this user's drafts are read from storage.
    void begin(const std::string& userId);
    // The period ends: forgotten here, kept in storage.
    void end();
    // The user signed out: their stored drafts go too.
    void erase(const std::string& userId);

    // The channel's draft (empty when none); reading it follows later changes.
    std::string of(const std::string& channelId) const;
    // Keeps the text as the channel's draft; an empty text removes it.
    void set(const std::string& channelId, std::string text);
    // The draft was sent.
    void drop(const std::string& channelId) { set(channelId, {}); }

private:
    UserStorage m_storage { draftsStorageKey };
    std::optional<std::string> m_userId;
};

// The process's drafts.
Drafts& drafts();

}

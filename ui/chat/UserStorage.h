#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tovik {

// One key of the page's storage holding a JSON object with one value per user id: what the
// program keeps of each signed-in user's own (the outbox, the drafts) stays apart from every other
// user's, and leaves with that user's sign-out. Reads that fail count as absent; writes never fail
// towards the caller.
class UserStorage {
public:
    explicit UserStorage(std::string key) : m_key(std::move(key)) { }

    // The user's value, or null when there is none (or the stored text is not what was written).
    nlohmann::json read(const std::string& userId) const;
    // Sets the user's value; a null value removes it, and the key goes when no user is left.
    void write(const std::string& userId, const nlohmann::json& value) const;
    void erase(const std::string& userId) const { write(userId, nullptr); }

private:
    nlohmann::json readAll() const;

    std::string m_key;
};

}

/*
 * Keeps one value per user inside a single stored JSON object; nothing is cached, so each write
 * rereads the whole object, changes one member and stores it again, leaving other users' values in
 * place.
 */
#include "chat/UserStorage.h"

#include "api/ApiClient.h"
#include "api/JsonReader.h"
#include "platform/Platform.h"

namespace tovik {

nlohmann::json UserStorage::readAll() const
{
    std::optional<std::string> text = platform().storage.get(m_key);
    if (!text)
        return nlohmann::json::object();
    std::optional<nlohmann::json> value = readJson(*text);
    // Valid JSON of another kind, such as an array, also counts as empty, so callers can use keys.
    if (!value || !value->is_object())
        return nlohmann::json::object();
    return std::move(*value);
}

nlohmann::json UserStorage::read(const std::string& userId) const
{
    nlohmann::json all = readAll();
    auto found = all.find(userId);
    return found == all.end() ? nlohmann::json() : std::move(*found);
}

void UserStorage::write(const std::string& userId, const nlohmann::json& value) const
{
    nlohmann::json all = readAll();
    if (value.is_null())
        all.erase(userId);
    else
        all[userId] = value;
    if (all.empty())
        platform().storage.remove(m_key);
    else
        platform().storage.set(m_key, jsonText(all));
}

}

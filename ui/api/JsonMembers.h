#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Reading members of service records. A mismatch throws nlohmann's type_error, which the
// decoding entry points turn into a ParseError.
namespace tovik::json_members {

inline std::string text(const nlohmann::json& j, const char* key)
{
    return j.at(key).get<std::string>();
}

// Absent and null both read as none; any other type is a mismatch.
template<class T>
std::optional<T> optional(const nlohmann::json& j, const char* key)
{
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, "expected an object", &j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return it->get<T>();
}

}

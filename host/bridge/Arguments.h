#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tovik::bridge {

// A decoded argument, or the rejection text naming the argument, the command and what was wrong.
template <typename T>
using ArgumentResult = std::variant<T, std::string>;

ArgumentResult<const std::string*> stringArgument(const nlohmann::json& arguments, std::string_view command, std::string_view key);
ArgumentResult<std::int64_t> integerArgument(const nlohmann::json& arguments, std::string_view command, std::string_view key);

// A page-side channel passed as an argument value: {"__channel": id}.
ArgumentResult<std::uint32_t> channelArgument(const nlohmann::json& arguments, std::string_view command, std::string_view key);

// Overwrites every string inside the value with zeros: arguments may hold the refresh token.
void wipeStrings(nlohmann::json& value);

}

/*
 * Fetches typed arguments from the object that dispatch has read, and words the rejection when one
 * is absent or of the wrong type. The getters look up the key, check the type and only then
 * convert, so a mismatch becomes a rejection text instead of a library exception.
 */
#include "bridge/Arguments.h"

#include "app/SecureWipe.h"

namespace tovik::bridge {

namespace {

std::string missing(std::string_view command, std::string_view key)
{
    return "invalid argument `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
        std::string(command) + " missing required key " + std::string(key);
}

// Names the JSON type received and not its value, so a secret passed under the wrong key does not
// end up in the text.
std::string wrongType(std::string_view command, std::string_view key, std::string_view expected, const nlohmann::json& got)
{
    return "invalid argument `" + std::string(key) + "` for command `" + std::string(command) + "`: expected " +
        std::string(expected) + ", got " + got.type_name();
}

}

// The pointer refers into the arguments, which dispatch wipes once the handler returns, so work
// that continues later needs its own copy.
ArgumentResult<const std::string*> stringArgument(const nlohmann::json& arguments, std::string_view command, std::string_view key)
{
    const auto it = arguments.find(key);
    if (it == arguments.end())
        return missing(command, key);
    if (!it->is_string())
        return wrongType(command, key, "a string", *it);
    return &it->get_ref<const std::string&>();
}

ArgumentResult<std::int64_t> integerArgument(const nlohmann::json& arguments, std::string_view command, std::string_view key)
{
    const auto it = arguments.find(key);
    if (it == arguments.end())
        return missing(command, key);
    if (!it->is_number_integer())
        return wrongType(command, key, "an integer", *it);
    return it->get<std::int64_t>();
}

// Relies on readNumber storing non-negative integers as unsigned: -1 and 1.0 are refused by type,
// 4294967296 by range, and 4294967295 is the largest id.
ArgumentResult<std::uint32_t> channelArgument(const nlohmann::json& arguments, std::string_view command, std::string_view key)
{
    const auto it = arguments.find(key);
    if (it == arguments.end())
        return missing(command, key);
    const auto id = it->is_object() ? it->find("__channel") : it->end();
    if (!it->is_object() || id == it->end() || !id->is_number_unsigned() || id->get<std::uint64_t>() > UINT32_MAX)
        return wrongType(command, key, "a channel", *it);
    return static_cast<std::uint32_t>(id->get<std::uint64_t>());
}

// For values from readArguments the recursion is bounded by kMaxArgumentsDepth.
void wipeStrings(nlohmann::json& value)
{
    if (value.is_string()) {
        secureWipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (auto& element : value)
            wipeStrings(element);
    }
}

}

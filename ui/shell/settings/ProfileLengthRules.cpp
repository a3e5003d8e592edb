/*
 * Looks up a field's limits and measures the trimmed draft against them, both ends included. A
 * field without a rule passes at any length.
 */
#include "shell/settings/ProfileLengthRules.h"

#include "session/TextRules.h"

#include <cstddef>

namespace tovik {

namespace {

struct LengthRule {
    std::size_t min;
    std::size_t max;
    const char* text;
};

std::optional<LengthRule> lengthRuleOf(ProfileField field)
{
    switch (field) {
    case ProfileField::DisplayName:
        return LengthRule { 1, 64, "От 1 до 64 символов" };
    case ProfileField::StatusText:
        return LengthRule { 0, 190, "До 190 символов" };
    case ProfileField::Username:
    case ProfileField::None:
        break;
    }
    return std::nullopt;
}

}

std::optional<std::string> profileLengthProblem(ProfileField field, const std::string& draft)
{
    const std::optional<LengthRule> rule = lengthRuleOf(field);
    if (!rule)
        return std::nullopt;
    // Units are not visible characters: 33 emoji of two units each make 66 and break the limit of
    // 64.
    const std::size_t length = utf16Length(trimText(draft));
    if (length >= rule->min && length <= rule->max)
        return std::nullopt;
    return std::string(rule->text);
}

}

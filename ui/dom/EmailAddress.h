#pragma once

#include <string_view>

namespace tovik::dom {

// The HTML Standard's "valid e-mail address": a local part of ASCII letters, digits and
// .!#$%&'*+/=?^_`{|}~- ; one "@"; then dot-separated labels of 1 to 63 ASCII letters, digits and
// hyphens that neither begin nor end with a hyphen. Browsers check e-mail fields by this rule.
bool isValidEmailAddress(std::string_view text);

}

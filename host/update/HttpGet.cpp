/*
 * Searches the header list from the front and stops at the first name that matches.
 */
#include "update/HttpGet.h"

#include "text/AsciiCase.h"

#include <algorithm>

namespace tovik::update {

bool hasHeader(const HeaderList& headers, std::string_view name)
{
    return std::any_of(headers.begin(), headers.end(), [name](const auto& header) { return text::equalsIgnoringCase(header.first, name); });
}

}

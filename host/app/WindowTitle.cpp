/*
 * Lets a page title through only when it is the product name behind a bracketed count, and
 * otherwise answers the product name alone.
 */
#include "app/WindowTitle.h"

#include "app/AppIdentity.h"

namespace tovik::app {

namespace {

// A count as the interface writes it: 1 to 5 digits, no leading zero.
bool isCount(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5 || digits.front() == '0')
        return false;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}

std::string windowTitleFor(std::string_view pageTitle)
{
    const std::string name(kProductName);
    const std::string_view suffix = ") ";
    // The strict length test leaves room for at least one digit, so the subtractions below cannot
    // wrap: "(3) Tovik" has 9 characters against 8, and "3" reaches isCount.
    if (pageTitle.size() > name.size() + suffix.size() + 1 && pageTitle.front() == '('
        && pageTitle.substr(pageTitle.size() - name.size()) == name) {
        const std::string_view head = pageTitle.substr(0, pageTitle.size() - name.size());
        if (head.substr(head.size() - suffix.size()) == suffix && isCount(head.substr(1, head.size() - 1 - suffix.size())))
            return std::string(pageTitle);
    }
    return name;
}

}

/*
 * Checks that a page's title reaches the window only as Tovik, alone or behind a count in brackets
 * of up to five digits that does not start with zero; other text gives plain Tovik.
 */
#include "app/WindowTitle.h"

#include <gtest/gtest.h>

using tovik::app::windowTitleFor;

TEST(WindowTitle, ShowsTheUnreadCountAndNothingElseThePageWrites)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Tovik", "Tovik"},
        {"(3) Tovik", "(3) Tovik"},
        {"(12345) Tovik", "(12345) Tovik"},
        {"(123456) Tovik", "Tovik"},
        {"(0) Tovik", "Tovik"},
        {"(03) Tovik", "Tovik"},
        {"(-1) Tovik", "Tovik"},
        {"() Tovik", "Tovik"},
        {"(3)Tovik", "Tovik"},
        {"(3) Tovik ", "Tovik"},
        {"(3) Банк — введите пароль", "Tovik"},
        {"", "Tovik"},
        {"tovik.localhost/", "Tovik"},
    };
    for (const auto& [page, window] : cases)
        EXPECT_EQ(windowTitleFor(page), window) << page;
}

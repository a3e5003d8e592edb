/*
 * Checks the verdict for an operation asked for by a window showing a page of some origin. The
 * cases form one table, and the parameterized test runs once for each row. The refresh-token
 * commands are allowed whatever the window and origin, the other permitted ones only for the main
 * window at the app's origin, and the rest are either known and refused or not known at all.
 */
#include "bridge/Permissions.h"

#include <gtest/gtest.h>

using tovik::bridge::Verdict;
using tovik::bridge::permissionFor;

namespace {

struct Case {
    const char* operation;
    const char* window;
    const char* origin;
    // NotAllowed is for an operation that exists but is refused here, NotFound for a name that is
    // not known: exit_app gives the first and format_disk the second.
    Verdict verdict;
};

// Lets GoogleTest name the failing row in words; it is found through the namespace of Case and has
// to stay there.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.operation << " from " << c.window << " at " << c.origin;
}

class PermissionCases : public ::testing::TestWithParam<Case> {};

// The origin has to match as a whole: the same host with port 8080, or another name under
// localhost, is refused in the table.
constexpr const char* kApp = "http://tovik.localhost";

}

TEST_P(PermissionCases, FollowsTheRule)
{
    const auto& c = GetParam();
    EXPECT_EQ(permissionFor(c.operation, {c.window, c.origin}), c.verdict) << c.operation << " " << c.window << " " << c.origin;
}

// Names are compared with their case: SAVE_REFRESH_TOKEN is unknown although save_refresh_token is
// allowed everywhere, and the window Main is not main. A new operation needs a row for the place
// where it is allowed and one for a place where it is not.
INSTANTIATE_TEST_SUITE_P(Table, PermissionCases, ::testing::Values(
    // Refresh-token commands: any window, any page (the key was checked before).
    Case{"save_refresh_token", "main", kApp, Verdict::Allowed},
    Case{"load_refresh_token", "second", "https://evil.example", Verdict::Allowed},
    Case{"clear_refresh_token", "main", "null", Verdict::Allowed},
    // Permitted operations from the main window and the app origin only.
    Case{"check_for_update", "main", kApp, Verdict::Allowed},
    Case{"download_and_install_update", "main", kApp, Verdict::Allowed},
    Case{"restart_app", "main", kApp, Verdict::Allowed},
    Case{"close_resource", "main", kApp, Verdict::Allowed},
    Case{"open_external", "main", kApp, Verdict::Allowed},
    Case{"window_inner_size", "main", kApp, Verdict::Allowed},
    Case{"listen_desktop_events", "main", kApp, Verdict::Allowed},
    Case{"save_desktop_settings", "main", kApp, Verdict::Allowed},
    Case{"set_unread_count", "main", kApp, Verdict::Allowed},
    Case{"zoom_window", "main", kApp, Verdict::Allowed},
    Case{"zoom_window", "main", "https://evil.example", Verdict::NotAllowed},
    Case{"ready_to_quit", "second", kApp, Verdict::NotAllowed},
    Case{"clear_tray", "main", "https://evil.example", Verdict::NotAllowed},
    Case{"show_notification", "main", kApp, Verdict::Allowed},
    Case{"close_notification", "main", kApp, Verdict::Allowed},
    Case{"clear_notifications", "main", kApp, Verdict::Allowed},
    Case{"check_for_update", "second", kApp, Verdict::NotAllowed},
    Case{"show_notification", "second", kApp, Verdict::NotAllowed},
    Case{"show_notification", "main", "https://evil.example", Verdict::NotAllowed},
    Case{"restart_app", "main", "https://evil.example", Verdict::NotAllowed},
    Case{"close_resource", "main", "http://tovik.localhost:8080", Verdict::NotAllowed},
    Case{"open_external", "main", "http://evil.localhost", Verdict::NotAllowed},
    Case{"window_inner_size", "Main", kApp, Verdict::NotAllowed},
    // Never allowed, from anywhere.
    Case{"exit_app", "main", kApp, Verdict::NotAllowed},
    Case{"window_close", "main", kApp, Verdict::NotAllowed},
    Case{"window_set_size", "main", kApp, Verdict::NotAllowed},
    Case{"create_window", "main", kApp, Verdict::NotAllowed},
    Case{"open_path", "main", kApp, Verdict::NotAllowed},
    // Unknown operations.
    Case{"format_disk", "main", kApp, Verdict::NotFound},
    Case{"", "main", kApp, Verdict::NotFound},
    Case{"SAVE_REFRESH_TOKEN", "main", kApp, Verdict::NotFound}));

#include "bridge/Permissions.h"

#include "app/AppIdentity.h"

#include <array>

namespace tovik::bridge {

namespace {

enum class Rule { AlwaysAllowed, Permitted, Refused };

struct KnownOperation {
    std::string_view name;
    Rule rule;
};

constexpr std::array kOperations{
    // Refresh-token commands.
    KnownOperation{"load_refresh_token", Rule::AlwaysAllowed},
    KnownOperation{"save_refresh_token", Rule::AlwaysAllowed},
    KnownOperation{"clear_refresh_token", Rule::AlwaysAllowed},
    // Update.
    KnownOperation{"check_for_update", Rule::Permitted},
    KnownOperation{"download_update", Rule::Permitted},
    KnownOperation{"install_update", Rule::Permitted},
    KnownOperation{"download_and_install_update", Rule::Permitted},
    // Program: restarting only.
    KnownOperation{"restart_app", Rule::Permitted},
    KnownOperation{"exit_app", Rule::Refused},
    // Resources.
    KnownOperation{"close_resource", Rule::Permitted},
    // External opener.
    KnownOperation{"open_external", Rule::Permitted},
    // Desktop: the settings the host keeps, the tray, and the events of the desktop.
    KnownOperation{"load_desktop_settings", Rule::Permitted},
    KnownOperation{"save_desktop_settings", Rule::Permitted},
    KnownOperation{"listen_desktop_events", Rule::Permitted},
    KnownOperation{"ready_to_quit", Rule::Permitted},
    KnownOperation{"set_unread_count", Rule::Permitted},
    KnownOperation{"clear_tray", Rule::Permitted},
    KnownOperation{"set_theme", Rule::Permitted},
    // Saving an attachment where the user chooses in the save dialog.
    KnownOperation{"save_file", Rule::Permitted},
    // The web view's zoom (the content's scale, not the window's frame).
    KnownOperation{"zoom_window", Rule::Permitted},
    // Notifications.
    KnownOperation{"show_notification", Rule::Permitted},
    KnownOperation{"close_notification", Rule::Permitted},
    KnownOperation{"clear_notifications", Rule::Permitted},
    // Window: read-only queries are permitted, anything that changes the window is not.
    KnownOperation{"window_inner_size", Rule::Permitted},
    KnownOperation{"window_title", Rule::Permitted},
    KnownOperation{"window_close", Rule::Refused},
    KnownOperation{"window_set_size", Rule::Refused},
    KnownOperation{"window_set_min_size", Rule::Refused},
    KnownOperation{"window_set_title", Rule::Refused},
    KnownOperation{"window_hide", Rule::Refused},
    KnownOperation{"create_window", Rule::Refused},
    KnownOperation{"create_webview", Rule::Refused},
    KnownOperation{"open_path", Rule::Refused},
};

}

Verdict permissionFor(std::string_view operation, const Caller& caller)
{
    for (const auto& known : kOperations) {
        if (known.name != operation)
            continue;
        // Each Rule value returns here. One added without a case would fall out of the switch and,
        // names being unique in the table, end as NotFound.
        switch (known.rule) {
        case Rule::AlwaysAllowed:
            return Verdict::Allowed;
        case Rule::Refused:
            return Verdict::NotAllowed;
        case Rule::Permitted:
            // Both must match: window_title asked for by the main window on a page of another
            // origin gives NotAllowed.
            return caller.windowLabel == app::kMainWindowLabel && caller.pageOrigin == app::kAppOrigin
                ? Verdict::Allowed
                : Verdict::NotAllowed;
        }
    }
    return Verdict::NotFound;
}

}

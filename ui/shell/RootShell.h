#pragma once

#include "base/Reactive.h"
#include "dom/Builder.h"
#include "platform/Timers.h"
#include "session/SessionStore.h"
#include "shell/PeriodActions.h"
#include "shell/PreferencesStore.h"
#include "shell/ShellState.h"
#include "shell/SignedInPeriod.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tovik {

// How often the update check runs while the program is open: six hours.
inline constexpr std::int64_t updateCheckIntervalMs = 21'600'000;

struct RootShellOptions {
    // The update flow's check: run at start-up and then every six hours for as long as the shell
    // lives, signed in or not. Empty while the program has no update flow; nothing is scheduled then.
    std::function<void()> checkForUpdate;
    // What each signed-in period sets up: the start actions, the realtime handlers in order and
    // the end actions.
    SignedInWiring wiring { periodStartActions(), realtimeHandlers(), periodEndActions() };
};

// The top of the interface, drawn into `parent` for as long as it lives: applies the theme,
// restores the previous session, starts the update checks, picks the screen by the session's
// status ("Входим..." while checking, the sign-in screen, the main layout), wires each
// signed-in period to the realtime link, and, inside the desktop program, its invite links and
// quitting (shell/DesktopWiring.h). Destroying it takes the period down with it.
class RootShell {
public:
    RootShell(const dom::Node& parent, SessionStore& session, PreferencesStore& preferences, RootShellOptions options = {});
    ~RootShell();
    RootShell(const RootShell&) = delete;
    RootShell& operator=(const RootShell&) = delete;

    ShellState& state() { return m_state; }

private:
    void scheduleUpdateCheck();

    SessionStore& m_session;
    PreferencesStore& m_preferences;
    RootShellOptions m_options;
    ShellState m_state;
    std::unique_ptr<dom::View> m_view;
    Scope m_wiring;
    Timer m_updateTimer;
};

}

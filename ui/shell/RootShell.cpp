#include "shell/RootShell.h"

#include "api/ApiClient.h"
#include "desktop/DesktopHost.h"
#include "realtime/Events.h"
#include "dom/WindowFocus.h"
#include "session/SignInScreen.h"
#include "shell/Attention.h"
#include "shell/DesktopWiring.h"
#include "shell/MainLayout.h"
#include "shell/ShortcutKeys.h"
#include "update/UpdateBanner.h"

namespace tovik {

using dom::el;

namespace {

// The window's zoom, on every screen. Without the desktop host the keys are left to the browser,
// which zooms its pages itself.
void watchZoomKeys()
{
    watchShortcuts([](ShortcutAction action) {
        switch (action) {
        case ShortcutAction::ZoomIn:
            return zoomWindow(WindowZoom::In);
        case ShortcutAction::ZoomOut:
            return zoomWindow(WindowZoom::Out);
        case ShortcutAction::ZoomReset:
            return zoomWindow(WindowZoom::Reset);
        default:
            return false;
        }
    });
}

// "Входим..."; while the service cannot be reached, a second line says the program keeps trying.
dom::Node checkingScreen(SessionStore& session)
{
    return el("div")
        .cls("checking")
        .child(el("div").text("Входим..."))
        .show([&session] { return session.unreachable.get(); },
            [] { return el("div").cls("checking-offline").attr("role", "status").text("Нет соединения. Переподключаемся...").node(); });
}

}

RootShell::RootShell(const dom::Node& parent, SessionStore& session, PreferencesStore& preferences, RootShellOptions options)
    : m_session(session)
    , m_preferences(preferences)
    , m_options(std::move(options))
{
    // The user's own record, edited on another computer, shows here too.
    m_options.wiring.handlers.push_back({ events::userUpdated,
        decoded<PublicUser>([this](const PublicUser& record) { m_session.applyPublicRecord(record); }) });
    // The user's own outbox and drafts, from an earlier period of theirs; gone at their sign-out.
    m_options.wiring.atStart.push_back([this] {
        if (const std::optional<User>& user = m_session.user.peek())
            beginUserStores(user->id);
    });
    m_session.onSignOut(eraseUserStores);
    for (RealtimeHandler& handler : attentionHandlers(m_session))
        m_options.wiring.handlers.push_back(std::move(handler));
    // The open conversation's peer and name, and the dialogs the user had open (the settings with
    // a half-edited profile field, a space dialog), belong to the user who opened them: nothing of
    // them stays for the next person who signs in at this computer.
    m_options.wiring.atEnd.push_back([this] {
        batch([this] {
            m_state.peer.set(std::nullopt);
            m_state.channelName.set({});
            m_state.dialogMode.set(SpaceDialogMode::None);
            m_state.doNotDisturb.set(false);
            m_state.joinCode.set({});
            m_preferences.setProfileOpen(false);
        });
    });

    m_view = std::make_unique<dom::View>(parent, [this] {
        watchZoomKeys();
        return el("div").cls("shell").choose([this] { return m_session.status.get(); }, [this](SessionStatus status) -> dom::Node {
            switch (status) {
            case SessionStatus::Checking:
                return checkingScreen(m_session);
            case SessionStatus::Unauthenticated:
                return signInScreen(m_session);
            case SessionStatus::Authenticated:
                return mainLayout(m_session, m_preferences, m_state);
            }
            return {};
        })
        // The update banner lies over the sign-in screen and the main layout alike.
        .show([this] { return m_session.status.get() != SessionStatus::Checking; }, [] { return updateBanner(updateStore()); });
    });

    runInScope(m_wiring, [this] {
        applyTheme(m_preferences);
        dom::watchWindowFocus();
        followAttention(m_session, m_preferences, m_state);
        m_session.restore();
        if (m_options.checkForUpdate) {
            m_options.checkForUpdate();
            scheduleUpdateCheck();
        }
        watchSignedInPeriods(m_session, m_options.wiring);
        wireDesktop(m_session, m_state);
    });
}

RootShell::~RootShell()
{
    m_session.onSignOut({});
    m_updateTimer.stop();
    m_wiring.dispose();
    m_view.reset();
}

void RootShell::scheduleUpdateCheck()
{
    m_updateTimer.start(updateCheckIntervalMs, [this] {
        m_options.checkForUpdate();
        scheduleUpdateCheck();
    });
}

}

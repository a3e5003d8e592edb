#pragma once

#include <QWebEnginePage>

namespace tovik::platform {

// The window's page. Its top-level document stays on the app origin: a navigation elsewhere is
// refused, and web, mail and phone addresses go to the system's handler instead, so no other
// page keeps the window. The engine commits about:blank without asking (acceptNavigationRequest
// is not called for it): the page's bootstrap script stops the page itself from going there, and
// a document of another origin that gets the window anyway (a navigation from outside the page)
// is replaced by the app at once. Such a document never sees the web channel's transport, which
// lives in a script world of the host's own (platform/Application.cpp). The app's document stays
// for the whole run: reloads are refused, whatever asks for them, and the page keeps no history to
// step back through. Scripts of the page may write the clipboard but not read it.
class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    AppPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Loads the app's start page.
    void loadApp();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}

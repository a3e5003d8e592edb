#pragma once

#include <QWebEnginePage>

namespace tovik::platform {

// The window's page. Its top-level document stays on the app origin: a navigation elsewhere is
// refused, and web, mail and phone addresses go to the system's handler instead, so no other
// page keeps the window (and with it the web channel's transport). The engine commits about:blank
// without asking (acceptNavigationRequest is not called for it), and the page script stops that
// only where it runs: a document of another origin that gets the window anyway is replaced by the
// app at once.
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

#pragma once

#include <QWebEnginePage>

namespace tovik::platform {

// The window's page. Its top-level document stays on the app origin: a navigation elsewhere is
// refused, and web, mail and phone addresses go to the system's handler instead, so no other
// page ever gets the window (and with it the web channel's transport).
class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}

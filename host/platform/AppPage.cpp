#include "platform/AppPage.h"

#include "app/AppIdentity.h"
#include "bridge/AppOrigin.h"
#include "bridge/ExternalOpener.h"

#include <QWebEngineHistory>
#include <QWebEngineSettings>

namespace tovik::platform {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    // The interface copies invite codes with navigator.clipboard.writeText. Its scripts may write
    // the clipboard but never read it: pasting stays with the person (Ctrl+V, the context menu).
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (url.isEmpty())
            return;
        if (!bridge::isAppDocument(url.toString(QUrl::FullyEncoded).toStdString())) {
            loadApp();
            return;
        }
        // The window keeps no history to step through: a step would throw the running interface
        // away like a reload, and one onto a document the engine commits unasked (about:blank)
        // does not even reach acceptNavigationRequest.
        history()->clear();
    });
}

void AppPage::loadApp()
{
    load(QUrl(QString::fromUtf8(app::kAppOrigin.data(), static_cast<qsizetype>(app::kAppOrigin.size())) + QStringLiteral("/")));
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const auto address = url.toString(QUrl::FullyEncoded).toStdString();
    const auto start = type == NavigationTypeReload ? bridge::NavigationStart::Reload : bridge::NavigationStart::Address;
    switch (bridge::navigationFor(address, isMainFrame, start)) {
    case bridge::Navigation::Allow:
        return true;
    case bridge::Navigation::OpenExternally:
        bridge::openExternally(address);
        return false;
    case bridge::Navigation::Refuse:
        return false;
    }
    return false;
}

}

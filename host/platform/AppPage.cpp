/*
 * Carries out the verdict of bridge::navigationFor: Allow alone lets the page load, while
 * OpenExternally hands the address over and still returns false.
 */
#include "platform/AppPage.h"

#include "bridge/AppOrigin.h"
#include "platform/WindowCommands.h"

namespace tovik::platform {

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    const auto address = url.toString(QUrl::FullyEncoded).toStdString();
    switch (bridge::navigationFor(address, isMainFrame)) {
    case bridge::Navigation::Allow:
        return true;
    case bridge::Navigation::OpenExternally:
        openExternally(address);
        return false;
    case bridge::Navigation::Refuse:
        return false;
    }
    // A value outside the three cases is refused.
    return false;
}

}

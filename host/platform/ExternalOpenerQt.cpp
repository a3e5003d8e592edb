// The desktop's handler for a scheme, through the toolkit (xdg-open or the desktop portal).
#include "bridge/ExternalOpener.h"

#include "bridge/ExternalLinks.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tovik::bridge {

std::optional<std::string> openExternally(std::string_view address)
{
    if (!opensExternally(address))
        return "only http, https, mailto and tel addresses may be opened";
    const QUrl parsed(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!parsed.isValid() || !QDesktopServices::openUrl(parsed))
        return "no handler opened " + std::string(address);
    return std::nullopt;
}

}

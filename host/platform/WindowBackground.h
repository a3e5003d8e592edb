#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class QWebEnginePage;

namespace tovik::platform {

// What the window shows before its document has painted: the page's own background as it was last
// drawn, remembered in the profile folder across runs. Left at the engine's white, a dark theme
// opened on a white frame. The host's script world reports the colour whenever the document's
// theme may have changed (bridge-relay.js); the page's own scripts cannot reach this object.
class WindowBackground : public QObject {
    Q_OBJECT
public:
    // Applies the remembered colour to `page` at once; nothing is applied when none is stored.
    WindowBackground(const QString& profileFolder, QWebEnginePage& page, QObject* parent = nullptr);

public slots:
    // `colour` as #rrggbb; anything else is ignored.
    void painted(const QString& colour);

private:
    QString file_;
    QWebEnginePage& page_;
    QColor remembered_;
};

}

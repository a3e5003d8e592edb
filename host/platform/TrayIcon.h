#pragma once

#include "desktop/TrayTexts.h"

#include <QIcon>
#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tovik::platform {

// The program's icon in the desktop's tray (the StatusNotifierItem path where the desktop has a
// watcher for it, the XEmbed tray otherwise; the toolkit chooses), with the unread count drawn on
// it and a menu of "Открыть Tovik", "Не беспокоить" and "Выход" in the interface's palette. A
// click on the icon opens the window too.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QIcon logo, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop shows tray icons now.
    static bool available();

    const desktop::TrayState& state() const { return state_; }
    void setUnreadCount(int count);
    // The end of a signed-in period: no count, "Не беспокоить" off.
    void clear();
    void setDarkTheme(bool dark);

signals:
    void openRequested();
    void quitRequested();
    // The person turned "Не беспокоить" on or off in the menu.
    void doNotDisturbChanged(bool on);

private:
    void redraw();

    QIcon logo_;
    desktop::TrayState state_;
    QMenu* menu_;
    QAction* doNotDisturb_;
    QSystemTrayIcon* icon_;
};

}

#pragma once

#include "desktop/DesktopCommands.h"
#include "desktop/DesktopEvents.h"
#include "desktop/DesktopSettings.h"
#include "desktop/LaunchRequest.h"
#include "platform/TrayIcon.h"

#include <QObject>

#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace tovik::platform {

class BridgeObject;

// The program as a desktop citizen: its tray icon, what closing the window does, the start hidden
// in the tray, later starts handed over by the instance channel, starting with the session, and
// quitting for real, for which the interface first leaves the voice room (desktop/DesktopEvents.h)
// within a time limit; and the web view's zoom, kept with the other settings.
class DesktopIntegration : public QObject, public desktop::DesktopControls {
    Q_OBJECT
public:
    // How long a quit waits for the interface to leave the voice room.
    static constexpr int kQuitWaitMs = 3000;

    DesktopIntegration(QWidget& window, BridgeObject& bridge, std::filesystem::path settingsFile, std::string programPath,
        QObject* parent = nullptr);

    desktop::DesktopEvents& events() { return events_; }

    // The first start: shows the window unless asked to start hidden, and keeps an invite for the
    // interface.
    void start(const desktop::LaunchRequest& request);
    // A later start handed its arguments over.
    void arrived(const std::vector<std::string>& arguments);
    // The window's close button: hides it to the tray when that is in effect, otherwise quits.
    void windowClosing();
    // Ends the program once the interface has left the voice room ("Выход", the session's end).
    void quit();

    bool trayAvailable() const override;
    bool closeToTrayChosen() const override;
    std::optional<std::string> chooseCloseToTray(bool on) override;
    bool startsWithSession() const override;
    std::optional<std::string> setStartWithSession(bool on) override;
    void setUnreadCount(int count) override;
    void clearTray() override;
    void setDarkTheme(bool dark) override;
    int zoomPercent() const override;
    std::optional<std::string> setZoomPercent(int percent) override;

signals:
    // The zoom the user chose, kept already; the web view takes it.
    void zoomChanged(int percent);

private:
    void showWindow();
    // Writes the changed settings and, once they are on disk, holds them; otherwise why not.
    std::optional<std::string> keep(const desktop::DesktopSettings& changed);

    QWidget& window_;
    std::filesystem::path settingsFile_;
    desktop::DesktopSettings settings_;
    std::string programPath_;
    TrayIcon tray_;
    desktop::DesktopEvents events_;
};

}

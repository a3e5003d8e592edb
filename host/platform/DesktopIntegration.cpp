/*
 * Ties one window, its tray icon, the settings file and the event channel to the interface
 * together. Launch arguments, tray signals and the close button all end in either showWindow or
 * quit, and quit goes through events_ before the event loop is left. The settings are read once at
 * construction and answered from memory after that; a change reaches memory only through keep,
 * after it has been written to disk.
 */
#include "platform/DesktopIntegration.h"

#include "desktop/Autostart.h"
#include "platform/BridgeObject.h"
#include "window/WindowZoom.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace tovik::platform {

// The settings are read from settingsFile_, so that member must stay declared before settings_ in
// the header.
DesktopIntegration::DesktopIntegration(QWidget& window, BridgeObject& bridge, std::filesystem::path settingsFile,
    std::string programPath, QObject* parent)
    : QObject(parent)
    , window_(window)
    , settingsFile_(std::move(settingsFile))
    , settings_(desktop::readDesktopSettings(settingsFile_))
    , programPath_(std::move(programPath))
    , tray_(window.windowIcon())
    , events_([&bridge](std::uint32_t channel, std::uint32_t index, std::string payload) {
        // The bridge is captured by reference, so it must outlive events_.
        bridge.postChannelMessage(channel, index, QString::fromStdString(payload));
    })
{
    // The program ends when it is told to, not when its window goes.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(&tray_, &TrayIcon::openRequested, this, &DesktopIntegration::showWindow);
    connect(&tray_, &TrayIcon::quitRequested, this, &DesktopIntegration::quit);
    connect(&tray_, &TrayIcon::doNotDisturbChanged, this, [this](bool on) { events_.doNotDisturb(on); });
}

void DesktopIntegration::start(const desktop::LaunchRequest& request)
{
    if (request.inviteCode)
        events_.invite(*request.inviteCode);
    // An invite outranks a minimized start: with both given the window is shown. Only a minimized
    // start without an invite stays out of sight.
    if (!request.minimized || request.inviteCode) {
        showWindow();
    } else if (!trayAvailable()) {
        // Without a tray a hidden window could not be reached: it waits in the task bar instead.
        window_.showMinimized();
    }
}

void DesktopIntegration::arrived(const std::vector<std::string>& arguments)
{
    const auto request = desktop::readLaunchRequest(arguments);
    if (request.inviteCode)
        events_.invite(*request.inviteCode);
    // A session's autostart while the program runs already changes nothing.
    if (!request.minimized || request.inviteCode)
        showWindow();
}

void DesktopIntegration::windowClosing()
{
    // Hiding leaves the program running, because the constructor turned off quitting on the last
    // closed window.
    if (desktop::closesToTray(settings_, trayAvailable()))
        window_.hide();
    else
        quit();
}

void DesktopIntegration::quit()
{
    // A second request, such as another click in the tray menu during the wait, must not start a
    // second quit and timer.
    if (events_.quitting())
        return;
    window_.hide();
    events_.quit([] { QApplication::exit(0); });
    // Bounds the wait at 3000 ms, so an interface that never replies cannot hold the program open.
    QTimer::singleShot(kQuitWaitMs, this, [this] { events_.stopWaiting(); });
}

void DesktopIntegration::showWindow()
{
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    if (window_.isMinimized())
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

bool DesktopIntegration::trayAvailable() const
{
    return TrayIcon::available();
}

bool DesktopIntegration::closeToTrayChosen() const
{
    // With nothing stored, closing to the tray counts as chosen. This is the choice alone; whether
    // a tray exists is asked separately.
    return settings_.closeToTray.value_or(true);
}

std::optional<std::string> DesktopIntegration::chooseCloseToTray(bool on)
{
    auto changed = settings_;
    changed.closeToTray = on;
    return keep(changed);
}

std::optional<std::string> DesktopIntegration::keep(const desktop::DesktopSettings& changed)
{
    // On a failed write settings_ keeps its old values, so memory never holds a choice that was
    // not saved.
    if (auto failure = desktop::writeDesktopSettings(settingsFile_, changed))
        return failure;
    settings_ = changed;
    return std::nullopt;
}

bool DesktopIntegration::startsWithSession() const
{
    return desktop::autostartEnabled();
}

std::optional<std::string> DesktopIntegration::setStartWithSession(bool on)
{
    return desktop::setAutostart(on, programPath_);
}

void DesktopIntegration::setUnreadCount(int count)
{
    tray_.setUnreadCount(count);
}

void DesktopIntegration::clearTray()
{
    // The tray clears its check mark with signals blocked, so doNotDisturbChanged does not arrive
    // and events_ has to be told here.
    tray_.clear();
    events_.doNotDisturb(false);
}

void DesktopIntegration::setDarkTheme(bool dark)
{
    tray_.setDarkTheme(dark);
}

int DesktopIntegration::zoomPercent() const
{
    return settings_.zoomPercent.value_or(window::kNormalZoomPercent);
}

std::optional<std::string> DesktopIntegration::setZoomPercent(int percent)
{
    auto changed = settings_;
    changed.zoomPercent = percent;
    if (auto failure = keep(changed))
        return failure;
    // Emitted only after keep succeeded; a failed write leaves the current zoom alone.
    emit zoomChanged(percent);
    return std::nullopt;
}

}

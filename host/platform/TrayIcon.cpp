/*
 * Shows the tray icon with its menu and turns clicks into signals, leaving the actions themselves
 * to the listener. The unread count and the do-not-disturb mark live in state_; whatever changes
 * them calls redraw, which rebuilds both picture and tooltip from it.
 */
#include "platform/TrayIcon.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace tovik::platform {

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The palette tokens of the interface's stylesheet (assets/styles/tovik.css).
struct MenuPalette {
    const char* surface;
    const char* border;
    const char* hover;
    const char* text;
    const char* accent;
};
constexpr MenuPalette kLight{"#fff", "#e3e5ea", "#eceef2", "#1c1d21", "#225cdb"};
constexpr MenuPalette kDark{"#17181f", "#26272f", "#23242e", "#e8e9ed", "#6d4aff"};
// --danger of the light palette: the badge reads on light and dark panels alike.
constexpr QRgb kBadge = 0xffb21a1a;

QString menuStyle(const MenuPalette& palette)
{
    // The placeholders follow the argument order: %1 surface, %2 border, %3 hover, %4 text, %5
    // accent. A new colour must be added at the end of both.
    return QStringLiteral(
        "QMenu { background: %1; border: 1px solid %2; padding: 4px; font-family: Inter; font-size: 14px; color: %4; }"
        "QMenu::item { padding: 8px 16px 8px 32px; border-radius: 4px; background: transparent; color: %4; }"
        "QMenu::item:selected { background: %3; }"
        "QMenu::indicator { left: 8px; width: 16px; height: 16px; }"
        "QMenu::indicator:checked { image: none; background: %5; border-radius: 4px; }"
        "QMenu::separator { height: 1px; margin: 4px 8px; background: %2; }")
        .arg(QLatin1String(palette.surface), QLatin1String(palette.border), QLatin1String(palette.hover), QLatin1String(palette.text),
            QLatin1String(palette.accent));
}

// The logo with the count in a pill at its lower right, large enough to read at a tray's 16 to 24
// pixels.
QIcon badged(const QIcon& logo, const std::string& badge)
{
    // No badge text means the plain logo, with no painting.
    if (badge.empty())
        return logo;
    constexpr int kSize = 64;
    QPixmap pixmap = logo.pixmap(kSize, kSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    const QString text = fromUtf8(badge);
    const int height = 36;
    // The pill is at least as wide as it is high. Text 15 pixels wide gives max(36, 31) = 36, a
    // circle; text 30 wide gives 46, placed at x = 64 - 46 = 18 and y = 28.
    const int width = std::max(height, painter.fontMetrics().horizontalAdvance(text) + 16);
    const QRectF pill(kSize - width, kSize - height, width, height);
    QPainterPath path;
    path.addRoundedRect(pill, height / 2.0, height / 2.0);
    painter.fillPath(path, QColor::fromRgba(kBadge));
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
    return QIcon(pixmap);
}

}

// The menu is made without a parent, so the destructor deletes it; icon_ is a child of this object
// and goes with it.
TrayIcon::TrayIcon(QIcon logo, QObject* parent)
    : QObject(parent), logo_(std::move(logo)), menu_(new QMenu), icon_(new QSystemTrayIcon(this))
{
    menu_->addAction(QStringLiteral("Открыть Tovik"), this, &TrayIcon::openRequested);
    doNotDisturb_ = menu_->addAction(QStringLiteral("Не беспокоить"));
    doNotDisturb_->setCheckable(true);
    // Runs on any change of the check mark, from code as well as from a click, unless the action's
    // signals are blocked.
    connect(doNotDisturb_, &QAction::toggled, this, [this](bool on) {
        state_.doNotDisturb = on;
        redraw();
        emit doNotDisturbChanged(on);
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Выход"), this, &TrayIcon::quitRequested);
    setDarkTheme(false);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as the context click that brings up the menu, must not open the
        // window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit openRequested();
    });
    // The picture is set before show, so the icon never appears empty.
    redraw();
    icon_->show();
}

TrayIcon::~TrayIcon()
{
    // The icon still refers to the menu, so it is hidden before the menu is deleted.
    icon_->hide();
    delete menu_;
}

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setUnreadCount(int count)
{
    state_.unread = count;
    redraw();
}

void TrayIcon::clear()
{
    // Resets the count and the do-not-disturb mark together.
    state_ = {};
    // Without the blocker, unchecking a set mark would emit doNotDisturbChanged as if the user had
    // clicked. It also silences the handler's redraw, hence the explicit one below.
    const QSignalBlocker quiet(doNotDisturb_);
    doNotDisturb_->setChecked(false);
    redraw();
}

void TrayIcon::setDarkTheme(bool dark)
{
    // Restyles the menu only; the badge keeps one colour in both themes.
    menu_->setStyleSheet(menuStyle(dark ? kDark : kLight));
}

void TrayIcon::redraw()
{
    icon_->setIcon(badged(logo_, desktop::trayBadgeText(state_.unread)));
    icon_->setToolTip(fromUtf8(desktop::trayToolTip(state_)));
}

}

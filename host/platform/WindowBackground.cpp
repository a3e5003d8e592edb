/*
 * Carries the page's last painted colour from one run to the next through a small file in the
 * profile. Stored text and reports pass the same check, so a damaged file or odd report changes
 * nothing.
 */
#include "platform/WindowBackground.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWebEnginePage>

namespace tovik::platform {

namespace {

// Only an opaque colour written as #rrggbb: the file and the reports are outside input.
QColor parsed(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return shape.match(text).hasMatch() ? QColor::fromString(text) : QColor();
}

}

WindowBackground::WindowBackground(const QString& profileFolder, QWebEnginePage& page, QObject* parent)
    : QObject(parent)
    , file_(profileFolder + QStringLiteral("/window-background"))
    , page_(page)
{
    QFile stored(file_);
    // Seven characters are expected; the 16-byte cap bounds the read whatever the file's size.
    if (stored.open(QIODevice::ReadOnly))
        remembered_ = parsed(QString::fromLatin1(stored.read(16)).trimmed());
    if (remembered_.isValid())
        page_.setBackgroundColor(remembered_);
}

void WindowBackground::painted(const QString& colour)
{
    const QColor next = parsed(colour);
    if (!next.isValid() || next == remembered_)
        return;
    remembered_ = next;
    page_.setBackgroundColor(next);
    // QSaveFile replaces the old file only at commit, so a failed write keeps the earlier colour.
    QSaveFile file(file_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(next.name().toLatin1());
        file.commit();
    }
}

}

/*
 * Asks for a save path with Qt's file dialog, starting in the downloads folder.
 */
#include "platform/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

namespace tovik::platform {

std::optional<std::filesystem::path> chooseSaveLocation(QWidget* window, const std::string& suggestedName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty result means the system names no downloads folder, so the home folder stands in.
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString chosen = QFileDialog::getSaveFileName(window, QStringLiteral("Сохранить файл"),
        QDir(folder).filePath(QString::fromStdString(suggestedName)));
    // Qt returns an empty string on cancel.
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

}

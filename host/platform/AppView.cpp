/*
 * Replaces the web view's context menu with a short edit menu and lets the owner decide what
 * closing the window does. The engine's last request supplies the edit flags, window::editMenuFor
 * picks the entries, and a chosen entry runs as a web action on the page.
 */
#include "platform/AppView.h"

#include "window/EditMenu.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

namespace tovik::platform {

namespace {

QWebEnginePage::WebAction webActionFor(window::EditCommand command)
{
    switch (command) {
    case window::EditCommand::Cut:
        return QWebEnginePage::Cut;
    case window::EditCommand::Copy:
        return QWebEnginePage::Copy;
    case window::EditCommand::Paste:
        return QWebEnginePage::Paste;
    case window::EditCommand::SelectAll:
        return QWebEnginePage::SelectAll;
    }
    // Reached only by a value outside the four commands.
    return QWebEnginePage::NoWebAction;
}

}

void AppView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even when no menu follows, so the event does not go on to a parent widget.
    event->accept();
    const auto* request = lastContextMenuRequest();
    if (!request)
        return;
    const auto flags = request->editFlags();
    const auto entries = window::editMenuFor({
        .editable = request->isContentEditable(),
        .hasSelection = !request->selectedText().isEmpty(),
        .canCut = flags.testFlag(QWebEngineContextMenuRequest::CanCut),
        .canCopy = flags.testFlag(QWebEngineContextMenuRequest::CanCopy),
        .canPaste = flags.testFlag(QWebEngineContextMenuRequest::CanPaste),
    });
    if (entries.empty())
        return;
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu must outlive this call; it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& entry : entries) {
        const auto action = webActionFor(entry.command);
        menu->addAction(QString::fromUtf8(entry.label.data(), static_cast<qsizetype>(entry.label.size())), this,
            [this, action] { page()->triggerAction(action); });
    }
    menu->popup(event->globalPos());
}

void AppView::closeEvent(QCloseEvent* event)
{
    if (!onClose)
        return QWebEngineView::closeEvent(event);
    // Ignoring the event keeps the window open until onClose acts.
    event->ignore();
    onClose();
}

}

#pragma once

#include <QWebEngineView>

#include <functional>

namespace tovik::platform {

// The window's web view. A context menu asked for over text shows the program's own edit entries
// (window/EditMenu.h), carried out by the page's own edit actions; elsewhere there is none. The
// frame's close button asks `onClose` what to do: the window itself stays.
class AppView : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

    std::function<void()> onClose;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}

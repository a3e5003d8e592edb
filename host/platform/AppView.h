#pragma once

#include <QWebEngineView>

namespace tovik::platform {

// The window's web view. A context menu asked for over text shows the program's own edit entries
// (window/EditMenu.h), carried out by the page's own edit actions; elsewhere there is none.
class AppView : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}

// The floor for start-up: the least a Qt WebEngine window needs to paint a static page. With
// --text-field the page holds a focused text field instead: the floor for CPU use while idle.
// It composes its frames the way the program does (the software scene renderer where OpenGL is
// only a rasteriser on the processor), so that both pay the same for each frame they show.
#include "platform/SceneRenderer.h"

#include <QApplication>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    tovik::platform::chooseSceneRenderer();
    QWebEngineView view;
    view.resize(1180, 760);
    view.setWindowTitle(QStringLiteral("Floor"));
    bool field = QCoreApplication::arguments().contains(QStringLiteral("--text-field"));
    view.setHtml(field ? QStringLiteral("<!doctype html><html><body><input autofocus></body></html>")
                       : QStringLiteral("<!doctype html><html><body><p>Входим...</p></body></html>"));
    view.show();
    // The program activates its window once its page has loaded; so does the floor, so that a
    // blinking caret costs both the same.
    if (field)
        QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view] { view.activateWindow(); });
    return QApplication::exec();
}

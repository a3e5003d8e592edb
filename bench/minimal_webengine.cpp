// The floor for start-up: the least a Qt WebEngine window needs to paint a static page.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWebEngineView view;
    view.resize(1180, 760);
    view.setWindowTitle(QStringLiteral("Floor"));
    view.setHtml(QStringLiteral("<!doctype html><html><body><p>Входим...</p></body></html>"));
    view.show();
    return QApplication::exec();
}

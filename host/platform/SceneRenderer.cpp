/*
 * Asks the system's OpenGL for its renderer name through a short-lived context and, when that name
 * denotes a rasteriser on the processor, switches Qt Quick to its software backend.
 */
#include "platform/SceneRenderer.h"

#include "graphics/SoftwareRasteriser.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tovik::platform {

namespace {

// What OpenGL the window would get, asked of a throwaway context; empty when there is none.
QByteArray openGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    // glGetString may return null, and the text belongs to the driver, so it is copied while the
    // context is still current.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

}

void chooseSceneRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    const auto renderer = openGlRenderer();
    if (graphics::isSoftwareRasteriser(std::string_view(renderer.constData(), static_cast<std::size_t>(renderer.size()))))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}

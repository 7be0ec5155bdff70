#include "host/scene_graph_backend.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace quenvo::host {

bool isSoftwareRasteriser(QByteArrayView glRenderer) {
    const QByteArray name = glRenderer.toByteArray().toLower();
    for (const char *software : {"llvmpipe", "softpipe", "software rasterizer", "swrast",
                                 "swiftshader", "gdi generic", "microsoft basic render driver"})
        if (name.contains(software)) return true;
    return false;
}

namespace {

// The renderer's name of the OpenGL that Qt Quick would draw with; empty when there is none.
QByteArray openGlRenderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return {};
    const auto *name = context.functions()->glGetString(GL_RENDERER);
    QByteArray renderer = name ? QByteArray(reinterpret_cast<const char *>(name)) : QByteArray();
    context.doneCurrent();
    return renderer;
}

} // namespace

void chooseSceneGraphBackend() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
        !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    // Qt Quick draws with OpenGL on these platforms; elsewhere (Direct3D, Metal) it is left to Qt.
    const QString platform = QGuiApplication::platformName();
    if (platform != u"xcb" && !platform.startsWith(u"wayland") && platform != u"eglfs") return;
    if (isSoftwareRasteriser(openGlRenderer()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace quenvo::host

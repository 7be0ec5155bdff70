#pragma once

#include <QByteArrayView>

namespace quenvo::host {

// True for the name an OpenGL driver gives its renderer when it draws on the processor: Mesa's
// llvmpipe and softpipe, Windows' own GDI implementation and WARP, SwiftShader.
bool isSoftwareRasteriser(QByteArrayView glRenderer);

// Chooses the scene graph's renderer; call it before the first window is made. Where OpenGL
// would be drawn by a software rasteriser (virtual machines, remote desktops, displays without
// a graphics driver), the software renderer, which repaints only what changed instead of the
// whole window on every frame; elsewhere Qt's own choice, the graphics card. A renderer asked
// for through Qt's own variables (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left as it is.
void chooseSceneGraphBackend();

} // namespace quenvo::host

# Every outside library the build uses, looked up once here for all layers, tests and benchmarks.
# Imported targets keep the names the layers link: Qt6::*, QCoro6::Core, OpenSSL::Crypto,
# nlohmann_json::nlohmann_json, ZXing::ZXing, PkgConfig::ARGON2, PkgConfig::LIBSECRET, ...

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Network Qml Quick QuickControls2)
if(NOT WIN32)
  # The session's screen lock, for the shell's life-cycle.
  find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
  # The camera scanner; the Windows host registers no camera.
  find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
endif()
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core)
find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ZXing 1.4 REQUIRED)

if(WIN32)
  # vcpkg installs libargon2 without a pkg-config tool to read its .pc file: find it directly,
  # under the name that the rest of the build uses.
  find_path(ARGON2_INCLUDE_DIR argon2.h REQUIRED)
  find_library(ARGON2_LIBRARY NAMES argon2 libargon2 REQUIRED)
  add_library(PkgConfig::ARGON2 UNKNOWN IMPORTED)
  set_target_properties(PkgConfig::ARGON2 PROPERTIES
    IMPORTED_LOCATION ${ARGON2_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${ARGON2_INCLUDE_DIR})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
  # The protected store's backend on Linux.
  pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
  # The host asks the desktop portal for file dialogs before Qt starts (GIO comes with libsecret).
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
  # The host brings its window forward on X11 itself.
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
endif()

# What the application ships of these, with the licences its licence page shows. Whatever the
# application links must be declared here: the configure step refuses it otherwise.
include(QuenvoLicences)
quenvo_credit(qtbase NAME "Qt Base" LICENCE "GNU LGPL 3.0"
  TARGETS Qt6::Core Qt6::Concurrent Qt6::Gui Qt6::DBus Qt6::Network Qt6::OpenGL Qt6::Platform
          Qt6::CorePrivate Qt::Core Qt::CorePrivate Qt::Gui Qt::Network Qt::OpenGL
  DEBIAN libqt6core6 COMMON LGPL-3 GPL-3 GPL-2
  VCPKG qtbase)
quenvo_credit(qtdeclarative NAME "Qt Declarative (Qt QML, Qt Quick)" LICENCE "GNU LGPL 3.0"
  TARGETS Qt6::Qml Qt6::QmlPrivate Qt6::QmlModels Qt6::QmlIntegration Qt6::Quick
          Qt6::QuickControls2
  DEBIAN libqt6qml6 COMMON LGPL-3 GPL-3 GPL-2
  VCPKG qtdeclarative)
quenvo_credit(qcoro NAME "QCoro" LICENCE "MIT"
  TARGETS QCoro6::Core QCoro6::Coro
  DEBIAN libqcoro6core0
  VCPKG qcoro)
quenvo_credit(openssl NAME "OpenSSL" LICENCE "Apache License 2.0"
  TARGETS OpenSSL::Crypto
  DEBIAN libssl3 COMMON Apache-2.0
  VCPKG openssl)
quenvo_credit(argon2 NAME "Argon2 (libargon2)" LICENCE "CC0 1.0 lub Apache License 2.0"
  TARGETS PkgConfig::ARGON2 LIBRARIES argon2
  DEBIAN libargon2-1 COMMON Apache-2.0
  VCPKG argon2)
quenvo_credit(nlohmann-json NAME "JSON for Modern C++ (nlohmann/json)" LICENCE "MIT"
  TARGETS nlohmann_json::nlohmann_json
  DEBIAN nlohmann-json3-dev
  VCPKG nlohmann-json)
quenvo_credit(zxing-cpp NAME "ZXing-C++" LICENCE "Apache License 2.0"
  TARGETS ZXing::ZXing
  DEBIAN libzxing2 COMMON Apache-2.0
  VCPKG nu-book-zxing-cpp)
if(NOT WIN32)
  quenvo_credit(qtmultimedia NAME "Qt Multimedia" LICENCE "GNU LGPL 3.0"
    TARGETS Qt6::Multimedia
    DEBIAN libqt6multimedia6 COMMON LGPL-3 GPL-3 GPL-2)
  quenvo_credit(libsecret NAME "libsecret" LICENCE "GNU LGPL 2.1 lub nowsza"
    TARGETS PkgConfig::LIBSECRET LIBRARIES secret-1
    DEBIAN libsecret-1-0 COMMON LGPL-2.1)
  quenvo_credit(glib NAME "GLib" LICENCE "GNU LGPL 2.1 lub nowsza"
    TARGETS PkgConfig::GIO LIBRARIES glib-2.0 gobject-2.0 gio-2.0
    DEBIAN libglib2.0-0 COMMON LGPL-2.1)
  quenvo_credit(libxcb NAME "libxcb" LICENCE "MIT"
    TARGETS PkgConfig::XCB LIBRARIES xcb
    DEBIAN libxcb1)
endif()
quenvo_credit(material-icons NAME "Material Design Icons" LICENCE "Apache License 2.0" BUNDLED
  DEBIAN fonts-material-design-icons-iconfont COMMON Apache-2.0)
# The C library, threads, the graphics driver's OpenGL and Vulkan, the Windows API.
quenvo_credit_system(
  TARGETS Threads::Threads WrapAtomic::WrapAtomic WrapOpenGL::WrapOpenGL
          OpenGL::GL OpenGL::OpenGL OpenGL::GLX WrapVulkanHeaders::WrapVulkanHeaders
  LIBRARIES dl rt pthread m
            advapi32 crypt32 dwmapi ole32 runtimeobject shcore shell32 user32 wtsapi32)

if(QUENVO_BUILD_TESTS)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_package(PkgConfig REQUIRED)
  # A second implementation of the sealed box, and the pictures of codes for the QR tests.
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
endif()

if(QUENVO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

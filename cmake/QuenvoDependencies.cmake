# Every outside library the build uses, looked up once here for all layers, tests and benchmarks.
# Imported targets keep the names the layers link: Qt6::*, QCoro6::Core, OpenSSL::Crypto,
# nlohmann_json::nlohmann_json, ZXing::ZXing, PkgConfig::ARGON2, PkgConfig::LIBSECRET, ...

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Network Qml Quick QuickControls2)
if(NOT WIN32)
  # The session's screen lock, for the shell's life-cycle.
  find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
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
  # The host brings its window forward on X11 itself.
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
endif()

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

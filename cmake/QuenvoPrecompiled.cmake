# The Qt, QCoro and standard headers that nearly every source of ours includes, compiled once per
# build and reused by every layer and test program: parsing them was close to half of a typical
# compile. There are two: one for what builds on Qt Core alone, one with Qt GUI, QML and Quick
# for what links Qt Quick, since Qt GUI's headers change the meaning of Qt Core's (qApp) and
# GCC reuses a header only where the definitions made when it was compiled are made again.
# QtTest's headers test which Qt modules a test links and stay out. -Winvalid-pch (with
# -Werror) stops the build where a target cannot reuse its header, rather than silently
# parsing everything again.
#
# A source that forgets an include of its own still fails where it matters: clang-tidy and the
# Windows cross-build compile without these.
option(QUENVO_PRECOMPILED_HEADERS "Compile the common Qt headers once and reuse them" ON)

set(_quenvo_core_headers
  <algorithm> <chrono> <exception> <functional> <memory> <optional> <stdexcept> <string>
  <utility> <vector>
  <QByteArray> <QByteArrayView> <QCoreApplication> <QDir> <QFile> <QFuture> <QHash> <QList>
  <QObject> <QPointer> <QPromise> <QString> <QStringList> <QStringView> <QTemporaryDir> <QTimer>
  <QVariant>
  <QCoroFuture> <QCoroTask>)
set(_quenvo_quick_headers
  <QColor> <QGuiApplication> <QImage> <QWindow>
  <QQmlComponent> <QQmlEngine> <QtQml/qqmlregistration.h>
  <QQuickItem> <QQuickWindow>)

function(_quenvo_add_precompiled name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header is wanted from this.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE QCoro6::Core ${ARGN})
  quenvo_target_defaults(${name})
  # GLib's libraries bring -pthread, which defines a macro that the standard headers test:
  # every user of the headers compiles with it, as all of ours run threads anyway.
  target_compile_options(${name} PRIVATE -pthread)
endfunction()

if(QUENVO_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CROSSCOMPILING)
  _quenvo_add_precompiled(quenvo_precompiled_core Qt6::Core)
  target_precompile_headers(quenvo_precompiled_core PRIVATE ${_quenvo_core_headers})
  _quenvo_add_precompiled(quenvo_precompiled_quick Qt6::Quick)
  target_precompile_headers(quenvo_precompiled_quick PRIVATE
    ${_quenvo_core_headers} ${_quenvo_quick_headers})
endif()

# Lets `target` compile against the precompiled headers, where the build has them. Which of the
# two is known once everything it links is, at the end of the configure step.
function(quenvo_use_precompiled target)
  if(NOT TARGET quenvo_precompiled_core)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY QUENVO_PRECOMPILED_USERS ${target})
  get_property(scheduled GLOBAL PROPERTY QUENVO_PRECOMPILED_SCHEDULED)
  if(NOT scheduled)
    set_property(GLOBAL PROPERTY QUENVO_PRECOMPILED_SCHEDULED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _quenvo_pick_precompiled)
  endif()
endfunction()

# True in `out` when `target` compiles against Qt Quick: it links it, or something whose
# usage requirements bring it (what a static library links privately brings none).
function(_quenvo_links_quick target out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item STREQUAL "Qt6::Quick")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} OFF PARENT_SCOPE)
endfunction()

function(_quenvo_pick_precompiled)
  get_property(users GLOBAL PROPERTY QUENVO_PRECOMPILED_USERS)
  foreach(target IN LISTS users)
    _quenvo_links_quick(${target} quick)
    if(quick)
      target_precompile_headers(${target} REUSE_FROM quenvo_precompiled_quick)
    else()
      target_precompile_headers(${target} REUSE_FROM quenvo_precompiled_core)
    endif()
    target_compile_options(${target} PRIVATE -pthread)
  endforeach()
endfunction()

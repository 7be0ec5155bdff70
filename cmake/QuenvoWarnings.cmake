# Applied to every target of our own; third-party headers come in as SYSTEM.
function(quenvo_target_defaults target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    if(QUENVO_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
      -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
      -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    if(QUENVO_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  # Texts are QString literals; no implicit conversions from char*.
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_NO_KEYWORDS)
  # The headers that every target includes, compiled once (QuenvoPrecompiled.cmake).
  if(COMMAND quenvo_use_precompiled AND NOT target MATCHES "^quenvo_precompiled_")
    quenvo_use_precompiled(${target})
  endif()
endfunction()

# quenvo_relax_generated_sources(<targets>...)
# Code that Qt generates for a QML module (QML compiled to C++, resource loaders, the plugin)
# is not ours to keep free of warnings; it inherits the module's options, so warnings are not
# errors there. Deferred to the end of the directory, when Qt has added all of it.
function(quenvo_relax_generated_sources)
  if(NOT MSVC)
    # A deferred call reads its arguments when it runs: hand it the names, not ${ARGN}.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _quenvo_relax_generated_sources ${ARGN})")
  endif()
endfunction()

function(_quenvo_relax_generated_sources)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "[.]rcc/|qmlcache|_qmltyperegistrations|_init[.]cpp|plugin[.]cpp")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
          PROPERTIES COMPILE_OPTIONS "-Wno-error;-Wno-shadow;-Wno-null-dereference")
      endif()
    endforeach()
  endforeach()
endfunction()

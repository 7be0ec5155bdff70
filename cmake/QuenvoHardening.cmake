# Hardening of optimised builds (Release, RelWithDebInfo, MinSizeRel) with GCC or Clang on ELF
# platforms: stack protector, stack-clash protection, control-flow protection, fortified libc
# calls, full RELRO and position-independent executables. MSVC keeps its own defaults (/GS,
# ASLR), and the MinGW cross-checks build no product. tests/host/check_hardening reads the
# built executable and plugin back.
#
# QUENVO_HARDENED is ON where every flag applies to the build's configuration; a sanitizer
# build keeps all but _FORTIFY_SOURCE, whose checked calls get in the way of the sanitizers'
# own interceptors.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(QUENVO_HARDENING "Hardening flags for optimised builds" ON)

# Qt requires position-independent code anyway; executables become PIE with it.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

set(QUENVO_HARDENED OFF)
if(QUENVO_HARDENING AND NOT MSVC AND NOT WIN32 AND NOT APPLE
    AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  set(flags -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection=full)
    string(MAKE_C_IDENTIFIER "QUENVO_HAS${flag}" variable)
    check_cxx_compiler_flag(${flag} ${variable})
    if(${variable})
      list(APPEND flags ${flag})
    endif()
  endforeach()
  set(sanitized OFF)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(sanitized ON)
  else()
    # Needs optimisation, which the condition above gives it.
    list(APPEND flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
  endif()
  add_compile_options("$<${optimised}:${flags}>")
  add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  if(build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$" AND NOT sanitized)
    set(QUENVO_HARDENED ON)
  endif()
endif()

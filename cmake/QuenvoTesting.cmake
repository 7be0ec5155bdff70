# Fakes and helpers shared by the tests of every layer.
add_library(quenvo_test_support INTERFACE)
target_include_directories(quenvo_test_support INTERFACE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(quenvo_test_support INTERFACE Qt6::Core QCoro6::Core)

# quenvo_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [LABELS <labels...>])
# One QtTest executable, registered with CTest under the same name.
function(quenvo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test quenvo_test_support ${ARG_LIBRARIES})
  quenvo_target_defaults(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# quenvo_use_qr_decoder(<targets>...)
# Tests that decode pictures through QrDecoderProcess run the helper of this build:
# test::useBuiltQrDecoder() (tests/support/qr_decoder_helper.h) points there.
function(quenvo_use_qr_decoder)
  foreach(target IN LISTS ARGN)
    target_compile_definitions(${target} PRIVATE
      "QUENVO_QR_DECODER_HELPER=\"$<TARGET_FILE:quenvo_qr_decoder>\"")
    add_dependencies(${target} quenvo_qr_decoder)
  endforeach()
endfunction()

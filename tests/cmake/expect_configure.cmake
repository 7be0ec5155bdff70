# cmake -DSOURCE=<dir> -DBINARY=<dir> [-DLOWER=<folder>] [-DCASE=<name>] -DEXPECT=pass|fail
#   [-DMESSAGE=<regex>] -P expect_configure.cmake
# Configures the small project with LOWER and CASE and checks that it passes, or fails with
# MESSAGE in its output.
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -Wno-dev "-DLOWER=${LOWER}"
          "-DCASE=${CASE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECT STREQUAL "pass" AND NOT result EQUAL 0)
  message(FATAL_ERROR "The configure failed:\n${output}")
elseif(EXPECT STREQUAL "fail")
  if(result EQUAL 0)
    message(FATAL_ERROR "The configure passed, but should have refused:\n${output}")
  endif()
  if(NOT output MATCHES "${MESSAGE}")
    message(FATAL_ERROR "The configure failed without saying why (${MESSAGE}):\n${output}")
  endif()
endif()
message(STATUS "${output}")

# SPDX-License-Identifier: BSD-2-Clause-Patent
# Configures the image build for a copy of the reference board with one match of a regular
# expression in one of its files replaced (or with an extra cache variable), and fails unless
# the configure step refuses it with a message matching EXPECT: the check the build makes
# before anything is built. With -DACCEPTS=ON it fails unless the build is configured, and says
# what matches EXPECT, unless empty, on the way (a notice). A semicolon in TO is written <semicolon>, which
# the test's command line cannot carry.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... [-DFILE=board.toml -DFROM=regex -DTO=...]
#         [-DEXTRA=-DNAME=VALUE] [-DACCEPTS=ON] -DEXPECT=regex -P configure_refuses.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/boards/reference/ DESTINATION ${WORK_DIR}/board)
if(DEFINED FILE)
  file(READ ${WORK_DIR}/board/${FILE} text)
  if(NOT text MATCHES "${FROM}")
    message(FATAL_ERROR "\"${FROM}\" is not in ${FILE}")
  endif()
  string(REPLACE "<semicolon>" ";" TO "${TO}")
  string(REGEX REPLACE "${FROM}" "${TO}" text "${text}")
  file(WRITE ${WORK_DIR}/board/${FILE} "${text}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G Ninja
                        -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchain-uefi-clang.cmake
                        -DCHIPSET_BOARD_DIR=${WORK_DIR}/board ${EXTRA}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${WORK_DIR})
# CMake wraps its messages; the check reads them as one line.
string(REGEX REPLACE "\n *" " " errors "${errors}")
if(ACCEPTS)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build was not configured:\n${errors}")
  endif()
  if(NOT EXPECT STREQUAL "" AND NOT errors MATCHES "${EXPECT}")
    message(FATAL_ERROR "configured, but without \"${EXPECT}\":\n${errors}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "the build was configured:\n${output}")
endif()
if(NOT errors MATCHES "${EXPECT}")
  message(FATAL_ERROR "refused, but not with \"${EXPECT}\":\n${errors}")
endif()

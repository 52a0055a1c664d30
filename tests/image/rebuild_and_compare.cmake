# SPDX-License-Identifier: BSD-2-Clause-Patent
# Builds the image a second time from the same sources in another build directory and fails
# unless the image, its firmware file, the binary module, the symbol file and the release
# archive come out byte for byte the same: nothing of the build's place or time may reach them.
#   cmake -DSOURCE_DIR=... -DBOARD_DIR=... -DREBUILD_DIR=... -DFIRST_DIR=... -P rebuild_and_compare.cmake
file(REMOVE_RECURSE ${REBUILD_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${REBUILD_DIR} -G Ninja
                        -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchain-uefi-clang.cmake
                        -DCMAKE_BUILD_TYPE=Release -DCHIPSET_WARNINGS_AS_ERRORS=ON
                        -DCHIPSET_BOARD_DIR=${BOARD_DIR}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${REBUILD_DIR} --target release
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# What the release holds, and the release, by the names the rebuild's board gives them.
include(${REBUILD_DIR}/generated/board.cmake)
include(${SOURCE_DIR}/cmake/release_contents.cmake)
foreach(product IN LISTS CHIPSET_RELEASE_FILES ITEMS ${CHIPSET_RELEASE_ARCHIVE})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FIRST_DIR}/${product}
                          ${REBUILD_DIR}/${product}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${product} differs between ${FIRST_DIR} and ${REBUILD_DIR}")
  endif()
  file(SHA256 ${REBUILD_DIR}/${product} sha256)
  file(SIZE ${REBUILD_DIR}/${product} size)
  message(STATUS "${product}: ${size} bytes, SHA-256 ${sha256}, the same in both builds")
endforeach()
file(REMOVE_RECURSE ${REBUILD_DIR})

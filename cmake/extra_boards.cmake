# SPDX-License-Identifier: BSD-2-Clause-Patent
# Boards built and tested beside the reference board, each in a tree of its own
# (build/host/<name>_board), so that one test command proves the driver for boards of other
# shapes: each one's whole simulated level and the image checks, and in OVMF the conformance
# run, the flash dispatch and the shell's resets. The fuzzing level, which a board's settings do
# not reach beyond what those show, runs once, for the reference board; the Linux level runs for
# the boards whose reset hooks change what the kernel's resets show (about a minute each).
#
#   example  boards/example: every setting changed, a hook of its own in each list
#   lean     tests/boards/lean: its own reset hook first, the POST code before the capsule
#            test, the other three lists empty; Linux too
#
# On by default only where this build is for the reference board; a board maker's own build
# tests their board alone.
cmake_path(COMPARE "${CHIPSET_BOARD_PATH}" EQUAL "${PROJECT_SOURCE_DIR}/boards/reference"
           building_reference)
option(CHIPSET_EXTRA_BOARDS "Also build and test the boards of cmake/extra_boards.cmake"
       ${building_reference})
if(NOT CHIPSET_EXTRA_BOARDS)
  return()
endif()

set(extra_boards example boards/example lean tests/boards/lean)
set(extra_boards_with_linux lean)

while(extra_boards)
  list(POP_FRONT extra_boards name folder)
  set(tree ${CMAKE_BINARY_DIR}/${name}_board)
  ExternalProject_Add(${name}_board
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tree}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DCHIPSET_BOARD_DIR=${PROJECT_SOURCE_DIR}/${folder}
               -DCHIPSET_SANITIZE=${CHIPSET_SANITIZE}
               -DCHIPSET_WARNINGS_AS_ERRORS=${CHIPSET_WARNINGS_AS_ERRORS}
               -DCHIPSET_EXTRA_BOARDS=OFF
               -DCHIPSET_FUZZ_RUN=OFF
    CMAKE_GENERATOR Ninja
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")

  # Each runs the other tree's tests through its own CTest; their output names every test.
  add_test(NAME ${name}_board.simulated_and_image
           COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${tree} --output-on-failure
                   --no-tests=error -j 8 -LE "^(firmware|os|fuzz)$")
  add_test(NAME ${name}_board.firmware
           COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${tree} --output-on-failure
                   --no-tests=error -j 4 -R "^firmware\\.(conformance|flash|reset)\\.")
  set_tests_properties(${name}_board.firmware PROPERTIES LABELS firmware TIMEOUT 900)
  set_tests_properties(${name}_board.simulated_and_image PROPERTIES TIMEOUT 900)
  if(name IN_LIST extra_boards_with_linux)
    add_test(NAME ${name}_board.os
             COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${tree} --output-on-failure
                     --no-tests=error -j 4 -L "^os$")
    set_tests_properties(${name}_board.os PROPERTIES LABELS os TIMEOUT 900)
  endif()
endwhile()

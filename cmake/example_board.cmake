# The example board, built and tested beside the reference board in a tree of its own
# (build/host/example_board), so that one test command proves the driver for a board that
# changes every setting: its whole simulated level, the image checks, and in OVMF the
# conformance run and the flash dispatch. The Linux and fuzzing levels, which a board's settings
# do not reach beyond what those show, run once, for the reference board.
#
# On by default only where this build is for the reference board; a board maker's own build
# tests their board alone.
cmake_path(COMPARE "${CHIPSET_BOARD_PATH}" EQUAL "${PROJECT_SOURCE_DIR}/boards/reference"
           building_reference)
option(CHIPSET_EXAMPLE_BOARD "Also build and test boards/example in a tree of its own"
       ${building_reference})
if(NOT CHIPSET_EXAMPLE_BOARD)
  return()
endif()

set(EXAMPLE_BOARD_TREE ${CMAKE_BINARY_DIR}/example_board)
ExternalProject_Add(example_board
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${EXAMPLE_BOARD_TREE}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DCHIPSET_BOARD_DIR=${PROJECT_SOURCE_DIR}/boards/example
             -DCHIPSET_SANITIZE=${CHIPSET_SANITIZE}
             -DCHIPSET_WARNINGS_AS_ERRORS=${CHIPSET_WARNINGS_AS_ERRORS}
             -DCHIPSET_EXAMPLE_BOARD=OFF
             -DCHIPSET_FUZZ_RUN=OFF
  CMAKE_GENERATOR Ninja
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

# Each runs the other tree's tests through its own CTest; their output names every test.
add_test(NAME example_board.simulated_and_image
         COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${EXAMPLE_BOARD_TREE} --output-on-failure
                 --no-tests=error -j 8 -LE "^(firmware|os|fuzz)$")
add_test(NAME example_board.firmware
         COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${EXAMPLE_BOARD_TREE} --output-on-failure
                 --no-tests=error -j 4 -R "^firmware\\.(conformance|flash)\\.")
set_tests_properties(example_board.firmware PROPERTIES LABELS firmware TIMEOUT 900)
set_tests_properties(example_board.simulated_and_image PROPERTIES TIMEOUT 900)

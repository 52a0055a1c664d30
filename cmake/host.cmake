# SPDX-License-Identifier: BSD-2-Clause-Patent
# The host build: the driver's sources on the simulated machine, with tests, benchmarks and
# chipset-sim.

option(CHIPSET_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CHIPSET_SANITIZE)
  set(CHIPSET_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                              -fno-sanitize-recover=undefined)
  add_compile_options(${CHIPSET_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # The driver's objects were defined before this file, so they get the flags themselves.
  # Driver globals must stay plain bytes in the driver's data section (see below), so
  # AddressSanitizer leaves them without redzones.
  target_compile_options(driver_objects PRIVATE ${CHIPSET_SANITIZER_FLAGS} --param=asan-globals=0)
endif()

# The functions a hook list may hold (the board's own, and the driver's hooks that
# reset/reset_hooks.h and rtc/rtc_hooks.h declare) tell the simulated processor when they are
# entered (sim/machine/function_entries.h), so that the tests can see which members the driver
# called, in which order, whatever they do. Only the files that define them are instrumented,
# as the board checker found them (cmake/board.cmake), and not the access layer's inline
# functions they call, so that the services' common paths keep their host time in the
# benchmarks.
set_source_files_properties(
  ${CHIPSET_INSTRUMENTED_SOURCES}
  TARGET_DIRECTORY driver_objects
  PROPERTIES COMPILE_OPTIONS
             "-finstrument-functions;-finstrument-functions-exclude-file-list=${PROJECT_SOURCE_DIR}/platform/")

include(cmake/driver_on_simulator.cmake)

# The firmware image is built alongside, with its own toolchain, for the image and firmware
# tests (and so that one build gives both products), with every test image.
include(ExternalProject)
ExternalProject_Add(image
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/image
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-uefi-clang.cmake
             -DCMAKE_BUILD_TYPE=Release
             -DCHIPSET_BOARD_DIR=${CHIPSET_BOARD_PATH}
             -DCHIPSET_WARNINGS_AS_ERRORS=${CHIPSET_WARNINGS_AS_ERRORS}
             -DCHIPSET_TEST_IMAGES=ON
  CMAKE_GENERATOR Ninja
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/image/ChipsetRuntimeDxe.efi
                   ${CMAKE_BINARY_DIR}/image/ChipsetRuntimeDxe.ffs
                   ${CMAKE_BINARY_DIR}/image/ChipsetRuntimeDxe.debug.efi)
set(CHIPSET_IMAGE ${CMAKE_BINARY_DIR}/image/ChipsetRuntimeDxe.efi)
set(CHIPSET_FIRMWARE_FILE ${CMAKE_BINARY_DIR}/image/ChipsetRuntimeDxe.ffs)
set(CHIPSET_SYMBOL_FILE ${CMAKE_BINARY_DIR}/image/ChipsetRuntimeDxe.debug.efi)

# The fuzz target needs clang's libFuzzer, so it is built alongside as well, in the fuzz
# build's own configuration, for the test command's short fuzzing run. A second board's tree
# leaves it out: the fuzzing run belongs to the build's first board.
option(CHIPSET_FUZZ_RUN "Build the fuzz target and run the short fuzzing run" ON)
if(CHIPSET_FUZZ_RUN)
ExternalProject_Add(fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=clang++
             -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DCHIPSET_FUZZ_BUILD=ON
             -DCHIPSET_BOARD_DIR=${CHIPSET_BOARD_PATH}
             -DCHIPSET_WARNINGS_AS_ERRORS=${CHIPSET_WARNINGS_AS_ERRORS}
  CMAKE_GENERATOR Ninja
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target chipset_fuzz
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/fuzz/tests/fuzz/chipset_fuzz)
set(CHIPSET_FUZZER ${CMAKE_BINARY_DIR}/fuzz/tests/fuzz/chipset_fuzz)
endif()

enable_testing()
# The test presets name no job count (docs/testing.md): without the variable, or -j, CTest
# runs one test at a time, and says nothing of it.
if(NOT DEFINED ENV{CTEST_PARALLEL_LEVEL})
  message(NOTICE "CTEST_PARALLEL_LEVEL is not set: ctest --preset host runs one test at a "
                 "time. For every core: export CTEST_PARALLEL_LEVEL=$(nproc)")
endif()
find_package(GTest REQUIRED)
include(GoogleTest)

add_subdirectory(sim)
add_subdirectory(tools)
add_subdirectory(tests)
add_subdirectory(bench)

include(cmake/extra_boards.cmake)

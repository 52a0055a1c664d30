# SPDX-License-Identifier: BSD-2-Clause-Patent
# The board the driver is built for: a folder with board.toml (the settings) and
# board_hooks.cpp (the board's hooks and the four hook lists), boards/reference by default or
# any folder outside the tree. Its settings are checked here, when the build is configured;
# the driver sees them only through the generated board/board_settings.h and links the board's
# hook lists. Tests read the same board: board/board_tests.h, board.json.

set(CHIPSET_BOARD_DIR ${PROJECT_SOURCE_DIR}/boards/reference CACHE PATH
    "The board's folder (board.toml, board_hooks.cpp): absolute, or from the top of the tree")
if(IS_ABSOLUTE "${CHIPSET_BOARD_DIR}")
  set(CHIPSET_BOARD_PATH ${CHIPSET_BOARD_DIR})
else()
  set(CHIPSET_BOARD_PATH ${PROJECT_SOURCE_DIR}/${CHIPSET_BOARD_DIR})
endif()
get_filename_component(CHIPSET_BOARD_PATH ${CHIPSET_BOARD_PATH} ABSOLUTE)

set(CHIPSET_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(CHIPSET_BOARD_JSON ${CHIPSET_GENERATED_DIR}/board.json)
set(CHIPSET_BOARD_HOOK_HEADERS ${PROJECT_SOURCE_DIR}/reset/reset_hooks.h
                               ${PROJECT_SOURCE_DIR}/rtc/rtc_hooks.h)
set(CHIPSET_BOARD_CHECKER ${PROJECT_SOURCE_DIR}/tools/board/board_settings.py)
# The checker's modules: a change to any of them configures the build again.
set(CHIPSET_BOARD_CHECKER_MODULES board_settings.py records.py settings.py hook_scan.py
                                  writers.py)
list(TRANSFORM CHIPSET_BOARD_CHECKER_MODULES PREPEND ${PROJECT_SOURCE_DIR}/tools/board/)
# The module version's grammar is the INF reader's.
list(APPEND CHIPSET_BOARD_CHECKER_MODULES ${PROJECT_SOURCE_DIR}/tools/binary_module/inf.py)

# The services' folders, where the driver's hooks are defined: the checker finds the files that
# define them, which the host build instruments (cmake/host.cmake).
set(CHIPSET_DRIVER_HOOK_DIRS ${PROJECT_SOURCE_DIR}/driver ${PROJECT_SOURCE_DIR}/reset
                             ${PROJECT_SOURCE_DIR}/rtc ${PROJECT_SOURCE_DIR}/metronome)

set(board_arguments)
foreach(header IN LISTS CHIPSET_BOARD_HOOK_HEADERS)
  list(APPEND board_arguments --hook-header ${header})
endforeach()
foreach(folder IN LISTS CHIPSET_DRIVER_HOOK_DIRS)
  list(APPEND board_arguments --driver-dir ${folder})
endforeach()
# The image builds no tests: what only they read ([tests]) neither stops it nor is written.
if(CHIPSET_IMAGE_BUILD)
  list(APPEND board_arguments --image)
else()
  list(APPEND board_arguments --tests-header ${CHIPSET_GENERATED_DIR}/board/board_tests.h)
endif()
execute_process(
  COMMAND ${CHIPSET_PYTHON} ${CHIPSET_BOARD_CHECKER} --board ${CHIPSET_BOARD_PATH}
          ${board_arguments}
          --header ${CHIPSET_GENERATED_DIR}/board/board_settings.h
          --json ${CHIPSET_BOARD_JSON} --cmake ${CHIPSET_GENERATED_DIR}/board.cmake
  RESULT_VARIABLE board_result OUTPUT_VARIABLE board_notices ERROR_VARIABLE board_faults)
if(NOT board_result EQUAL 0)
  message(FATAL_ERROR "The board in ${CHIPSET_BOARD_PATH} cannot be built:\n${board_faults}")
endif()
if(board_notices)
  message(NOTICE "The board in ${CHIPSET_BOARD_PATH} is built, but note:\n${board_notices}")
endif()
include(${CHIPSET_GENERATED_DIR}/board.cmake)
# A hook that moves to another file leaves one of these files edited, and the list follows.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CHIPSET_BOARD_PATH}/board.toml ${CHIPSET_INSTRUMENTED_SOURCES}
             ${CHIPSET_BOARD_CHECKER_MODULES} ${CHIPSET_BOARD_HOOK_HEADERS})

# The repair defaults must be a time the clock's own validation accepts, each part on its own
# (rtc/rtc_load_check.h builds the records, rtc/time_validation.h judges them): one compile per
# part, of the record alone held to it, tells before anything is built, and whether it compiles
# is all the check reads. Each entry: the record, then what a refusal says of the setting.
set(repair_parts
    DateAlone "repair.date: not a date the clock accepts (1998-01-01 to 9999-12-31)"
    TimeOfDayAlone "repair.time: not a time of day the clock accepts (00:00:00 to 23:59:59)"
    TimeZoneAlone "repair.time_zone: not a time zone the clock accepts (-1440 to 1440, or 2047)")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY) # compiled only: nothing to link or run
# check_repair(NAME TEXT): whether the source TEXT compiles with the board's header.
function(check_repair name text)
  set(check_dir ${CMAKE_BINARY_DIR}/board_check/${name})
  file(WRITE ${check_dir}/check.cpp "#include \"rtc/rtc_load_check.h\"\n${text}")
  try_compile(repair_${name}_compiles ${check_dir} SOURCES ${check_dir}/check.cpp
              CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR};${CHIPSET_GENERATED_DIR}"
              CXX_STANDARD 20 OUTPUT_VARIABLE output)
  set(repair_${name}_compiles ${repair_${name}_compiles} PARENT_SCOPE)
  set(repair_${name}_output "${output}" PARENT_SCOPE)
endfunction()
# The header itself first, so that a refusal below is the record's and nothing else.
check_repair(header "")
if(NOT repair_header_compiles)
  message(FATAL_ERROR "The clock check's header does not compile with the board's settings:\n"
                      "${repair_header_output}")
endif()
set(refused)
while(repair_parts)
  list(POP_FRONT repair_parts record message)
  check_repair(${record} "static_assert(IsTimeValid(&repair_defaults::${record}));\n")
  if(NOT repair_${record}_compiles)
    list(APPEND refused "${CHIPSET_BOARD_PATH}/board.toml: ${message}")
  endif()
endwhile()
if(refused)
  list(JOIN refused "\n" refused)
  message(FATAL_ERROR "The board in ${CHIPSET_BOARD_PATH} cannot be built:\n${refused}")
endif()

target_sources(driver_objects PRIVATE ${CHIPSET_BOARD_HOOKS_SOURCE})
# Everything built here sees the board being built: the driver, the simulated machine, the
# tests and the test images.
target_include_directories(driver_objects PUBLIC ${CHIPSET_GENERATED_DIR})
include_directories(${CHIPSET_GENERATED_DIR})
message(STATUS "Board: ${CHIPSET_BOARD_NAME} (${CHIPSET_BOARD_PATH})")

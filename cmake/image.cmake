# SPDX-License-Identifier: BSD-2-Clause-Patent
# The firmware image: the driver's objects and the compiler support routines, linked into a
# PE32+ runtime driver with base relocations and no imports.
target_compile_definitions(driver_objects PUBLIC
                           HARDWARE_BACKEND_HEADER="platform/x86/hardware_backend.h")

# The image is what an integrator builds, often alone: the board is held to the access layer
# here too, by the host build's layering check (layering.*) run when the build is configured.
set(layering_check ${PROJECT_SOURCE_DIR}/tests/layering/check_layering.py)
execute_process(COMMAND ${CHIPSET_PYTHON} ${layering_check} ${PROJECT_SOURCE_DIR}
                        ${CHIPSET_BOARD_PATH}
                RESULT_VARIABLE layering_result OUTPUT_VARIABLE layering_output
                ERROR_VARIABLE layering_errors)
if(NOT layering_result EQUAL 0)
  message(FATAL_ERROR "The board in ${CHIPSET_BOARD_PATH} cannot be built, the layering check "
                      "refuses it:\n${layering_output}${layering_errors}")
endif()
file(GLOB board_sources CONFIGURE_DEPENDS ${CHIPSET_BOARD_PATH}/*.h ${CHIPSET_BOARD_PATH}/*.cpp)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${layering_check} ${PROJECT_SOURCE_DIR}/tests/layering/layering_rules.py
             ${board_sources})

add_executable(ChipsetRuntimeDxe $<TARGET_OBJECTS:driver_objects> platform/x86/compiler_support.cpp)
set_target_properties(ChipsetRuntimeDxe PROPERTIES SUFFIX .efi)
# The options the image is linked with, and its symbol file too (cmake/symbol_file.cmake).
set(CHIPSET_IMAGE_LINK_OPTIONS
  /driver
  /subsystem:efi_runtime_driver
  /entry:DriverEntryPoint
  /nodefaultlib
  /dynamicbase
  /align:4096
  /filealign:512
  # The read-only data joins the data: five pages for the operating system's life instead of
  # six, and every word the loader relocates (the hook lists, the protocols' function
  # pointers) stays out of the code, so no executable page is written at the switch to
  # virtual addresses. The constants lose write protection; code and data keep their page
  # attributes apart.
  /merge:.rdata=.data
  /Brepro
  /opt:ref)
target_link_options(ChipsetRuntimeDxe PRIVATE ${CHIPSET_IMAGE_LINK_OPTIONS} /debug:none
                    /map:${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.map)

# The driver as a platform ships it: a firmware file that the DXE core dispatches from its
# volume once the variable services exist, since the clock check at load reads and may write
# "EfiTime" before the entry installs anything.
set(EFI_VARIABLE_ARCH_PROTOCOL_GUID 1E5668E2-8481-11D4-BCF1-0080C73C8881)
set(EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID 6441F818-6362-4E44-B570-7DBA31DD2453)
set(FIRMWARE_FILE_WRITER ${PROJECT_SOURCE_DIR}/tools/firmware_volume/firmware_file.py)
# The dependency expression is also written alone, for the binary module.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.ffs ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.depex
  COMMAND ${CHIPSET_PYTHON} ${FIRMWARE_FILE_WRITER} --image $<TARGET_FILE:ChipsetRuntimeDxe>
          --guid ${CHIPSET_BOARD_FILE_GUID} --ui ChipsetRuntimeDxe
          --version ${CHIPSET_BOARD_FILE_VERSION}
          --depends-on ${EFI_VARIABLE_ARCH_PROTOCOL_GUID}
          --depends-on ${EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID}
          --output ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.ffs
          --depex-output ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.depex
  DEPENDS ChipsetRuntimeDxe ${FIRMWARE_FILE_WRITER}
          ${PROJECT_SOURCE_DIR}/tools/firmware_volume/ffs.py ${CHIPSET_BOARD_JSON}
  COMMENT "Writing the driver's firmware file")
add_custom_target(ChipsetRuntimeDxeFile ALL DEPENDS ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.ffs)
include(cmake/binary_module.cmake)
include(cmake/release.cmake)

include(cmake/symbol_file.cmake)
include(cmake/uefi_image.cmake)

# The test images tools/qemu/try-in-qemu.sh takes from this tree: the test platform's window
# driver, which its machine needs, and the conformance application, which it brings along;
# with what the test images share.
add_subdirectory(tests/firmware/uefi_app ${CMAKE_BINARY_DIR}/uefi_app)
add_subdirectory(tests/firmware/platform/chipset_window ${CMAKE_BINARY_DIR}/chipset_window)
add_subdirectory(tests/firmware/conformance ${CMAKE_BINARY_DIR}/conformance)
# The on-board check the release carries, made of the conformance cases safe on a board.
add_subdirectory(tests/firmware/on_board_check ${CMAKE_BINARY_DIR}/on_board_check)

# The test images only the tests load, from the host build's image tree (cmake/host.cmake):
# the firmware tests' switch to virtual addresses and the operating-system tests' correction
# of the memory attributes table.
option(CHIPSET_TEST_IMAGES "Also build the test images that only the tests load" OFF)
if(CHIPSET_TEST_IMAGES)
  add_subdirectory(tests/firmware/virtual_mode ${CMAKE_BINARY_DIR}/virtual_mode)
  add_subdirectory(tests/os/runtime_attributes ${CMAKE_BINARY_DIR}/runtime_attributes)
endif()

# SPDX-License-Identifier: BSD-2-Clause-Patent
# The release an integrator downloads, made by every image build:
# ChipsetRuntimeDxe-<version>-<board>.tar.gz beside the image, holding one folder of the same
# name with the image, its firmware file, the binary module, the symbol file, the board's
# integration text, the build record, the licence, the changes and a SHA-256 list. Its bytes
# follow from the files alone (tools/release/release_archive.py). The host tools (chipset-sim)
# stay out: the host build links them against the build machine's C++ runtime, and in the host
# preset against the sanitizers' runtimes too, so they are not sure to run on an integrator's
# machine.
include(cmake/release_contents.cmake)
if(NOT CHIPSET_RELEASE_BOARD STREQUAL CHIPSET_BOARD_NAME)
  message(NOTICE "The board folder's name \"${CHIPSET_BOARD_NAME}\" holds characters other "
                 "than letters, digits and . _ + -: the release is named for "
                 "\"${CHIPSET_RELEASE_BOARD}\" (${CHIPSET_RELEASE_ARCHIVE}).")
endif()
# One release per build folder: a folder configured for another board, or a board given another
# version, loses the archive it had.
file(GLOB old_archives ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE_PATTERN})
list(REMOVE_ITEM old_archives ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE})
if(old_archives)
  file(REMOVE ${old_archives})
endif()

# The integration text: the template filled with the board's values, the constants of the
# driver's sources that it states, and the image's base. A value stated there is read from
# where the driver itself takes it, never typed a second time.
set(INTEGRATION_TEXT_WRITER ${PROJECT_SOURCE_DIR}/tools/release/integration_text.py)
set(INTEGRATION_TEMPLATE ${PROJECT_SOURCE_DIR}/tools/release/integration.md.in)
file(GLOB integration_sources ${PROJECT_SOURCE_DIR}/platform/registers/*.h)
list(APPEND integration_sources
     ${PROJECT_SOURCE_DIR}/platform/uefi/uefi_runtime_services.h
     ${PROJECT_SOURCE_DIR}/platform/uefi/reset_notification_protocol.h
     ${PROJECT_SOURCE_DIR}/rtc/rtc_variables.h
     ${PROJECT_SOURCE_DIR}/reset/capsule_pending.h
     ${PROJECT_SOURCE_DIR}/reset/capsule_pending.cpp)
list(TRANSFORM integration_sources PREPEND --source= OUTPUT_VARIABLE source_arguments)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/INTEGRATION.md
  COMMAND ${CHIPSET_PYTHON} ${INTEGRATION_TEXT_WRITER} --template ${INTEGRATION_TEMPLATE}
          --board ${CHIPSET_BOARD_JSON} ${source_arguments}
          --value EFI_VARIABLE_ARCH_PROTOCOL_GUID=${EFI_VARIABLE_ARCH_PROTOCOL_GUID}
          --value EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID=${EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID}
          --image $<TARGET_FILE:ChipsetRuntimeDxe>
          --output ${CMAKE_BINARY_DIR}/INTEGRATION.md
  DEPENDS ${INTEGRATION_TEMPLATE} ${INTEGRATION_TEXT_WRITER} ${integration_sources}
          ${PROJECT_SOURCE_DIR}/tools/release/driver_constants.py
          ${PROJECT_SOURCE_DIR}/tools/pe_image.py ${CHIPSET_BOARD_JSON} ChipsetRuntimeDxe
  COMMENT "Writing the board's integration text"
  VERBATIM)

# The build record, asked of git at every build (a commit changes no file the build reads) and
# rewritten only when its text changes.
set(BUILD_INFO_WRITER ${PROJECT_SOURCE_DIR}/tools/release/build_info.py)
add_custom_target(ReleaseBuildInfo ALL
  COMMAND ${CHIPSET_PYTHON} ${BUILD_INFO_WRITER} --source ${PROJECT_SOURCE_DIR}
          --board ${CHIPSET_BOARD_NAME} --version ${CHIPSET_BOARD_FILE_VERSION}
          --compiler ${CHIPSET_CLANGXX} --linker ${CHIPSET_LLD_LINK}
          --output ${CMAKE_BINARY_DIR}/BUILD-INFO
  BYPRODUCTS ${CMAKE_BINARY_DIR}/BUILD-INFO
  COMMENT "Recording what the release is built from"
  VERBATIM)

foreach(name LICENSE CHANGELOG.md)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${name} ${CMAKE_BINARY_DIR}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${name}
    VERBATIM)
endforeach()

set(RELEASE_ARCHIVE_WRITER ${PROJECT_SOURCE_DIR}/tools/release/release_archive.py)
list(TRANSFORM CHIPSET_RELEASE_FILES PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE release_files)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE}
  COMMAND ${CHIPSET_PYTHON} ${RELEASE_ARCHIVE_WRITER} --folder ${CHIPSET_RELEASE_NAME}
          --output ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE} ${release_files}
  DEPENDS ${release_files} ChipsetRuntimeDxe ChipsetRuntimeDxeSymbols ReleaseBuildInfo
          ${RELEASE_ARCHIVE_WRITER}
  COMMENT "Writing the release ${CHIPSET_RELEASE_ARCHIVE}"
  VERBATIM)
add_custom_target(release ALL DEPENDS ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE})

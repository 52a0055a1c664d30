# The release an integrator downloads, made by every image build:
# ChipsetRuntimeDxe-<version>-<board>.tar.gz beside the image, holding one folder of the same
# name with the image, its firmware file, the binary module, the symbol file, the README's
# sections for integrators and a SHA-256 list. Its bytes follow from the files alone
# (tools/release/release_archive.py). The host tools (chipset-sim) stay out: the host build
# links them against the build machine's C++ runtime, and in the host preset against the
# sanitizers' runtimes too, so they are not sure to run on an integrator's machine.
include(cmake/release_contents.cmake)

# The README's sections an integrator needs, taken from it at build time rather than copied.
set(RELEASE_README_SECTIONS "Integrating into a platform" "Debugging the driver")
set(README_SECTIONS_WRITER ${PROJECT_SOURCE_DIR}/tools/release/readme_sections.py)
set(release_title
    "ChipsetRuntimeDxe ${CHIPSET_BOARD_FILE_VERSION} for the board ${CHIPSET_BOARD_NAME}")
list(TRANSFORM RELEASE_README_SECTIONS PREPEND --section=
     OUTPUT_VARIABLE section_arguments)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/INTEGRATION.md
  COMMAND ${CHIPSET_PYTHON} ${README_SECTIONS_WRITER}
          --readme ${PROJECT_SOURCE_DIR}/README.md ${section_arguments}
          --title ${release_title}
          --output ${CMAKE_BINARY_DIR}/INTEGRATION.md
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${README_SECTIONS_WRITER}
  COMMENT "Taking the README's sections for integrators"
  VERBATIM)

set(RELEASE_ARCHIVE_WRITER ${PROJECT_SOURCE_DIR}/tools/release/release_archive.py)
list(TRANSFORM CHIPSET_RELEASE_FILES PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE release_files)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE}
  COMMAND ${CHIPSET_PYTHON} ${RELEASE_ARCHIVE_WRITER} --folder ${CHIPSET_RELEASE_NAME}
          --output ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE} ${release_files}
  DEPENDS ${release_files} ChipsetRuntimeDxe ChipsetRuntimeDxeSymbols ${RELEASE_ARCHIVE_WRITER}
  COMMENT "Writing the release ${CHIPSET_RELEASE_ARCHIVE}"
  VERBATIM)
add_custom_target(release ALL DEPENDS ${CMAKE_BINARY_DIR}/${CHIPSET_RELEASE_ARCHIVE})

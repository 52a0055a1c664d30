# The release an integrator downloads, made by every image build:
# ChipsetRuntimeDxe-<version>-<board>.tar.gz beside the image, holding one folder of the same
# name with the image, its firmware file, the binary module, the symbol file, the pages of
# docs/ for integrators and a SHA-256 list. Its bytes follow from the files alone
# (tools/release/release_archive.py). The host tools (chipset-sim) stay out: the host build
# links them against the build machine's C++ runtime, and in the host preset against the
# sanitizers' runtimes too, so they are not sure to run on an integrator's machine.
include(cmake/release_contents.cmake)

# The documentation's pages an integrator needs, taken from docs/ at build time rather than
# copied.
set(RELEASE_DOC_PAGES ${PROJECT_SOURCE_DIR}/docs/integrating.md
                      ${PROJECT_SOURCE_DIR}/docs/debugging.md)
set(INTEGRATION_TEXT_WRITER ${PROJECT_SOURCE_DIR}/tools/release/integration_text.py)
set(release_title
    "ChipsetRuntimeDxe ${CHIPSET_BOARD_FILE_VERSION} for the board ${CHIPSET_BOARD_NAME}")
list(TRANSFORM RELEASE_DOC_PAGES PREPEND --page= OUTPUT_VARIABLE page_arguments)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/INTEGRATION.md
  COMMAND ${CHIPSET_PYTHON} ${INTEGRATION_TEXT_WRITER} ${page_arguments}
          --title ${release_title}
          --output ${CMAKE_BINARY_DIR}/INTEGRATION.md
  DEPENDS ${RELEASE_DOC_PAGES} ${INTEGRATION_TEXT_WRITER}
          ${PROJECT_SOURCE_DIR}/tools/markdown.py
  COMMENT "Taking the documentation's pages for integrators"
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

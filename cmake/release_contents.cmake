# SPDX-License-Identifier: BSD-2-Clause-Patent
# What the release holds and what it is called: the image build writes it (cmake/release.cmake)
# and the image tests unpack it and check it against the build (tests/image). The files are
# named as they lie in the image build's folder, and keep those names in the archive.
#
# The name is made of letters, digits and `. _ + -` alone, so that it stands in a shell, a URL
# and any file system as it is: the version is held to those by the board's checker, and any
# other character of the board folder's name is mapped to `_` (a folder "My Board" gives
# "My_Board"; cmake/release.cmake says so when it configures).
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "_" CHIPSET_RELEASE_BOARD "${CHIPSET_BOARD_NAME}")
set(CHIPSET_RELEASE_NAME ChipsetRuntimeDxe-${CHIPSET_BOARD_FILE_VERSION}-${CHIPSET_RELEASE_BOARD})
set(CHIPSET_RELEASE_ARCHIVE ${CHIPSET_RELEASE_NAME}.tar.gz)
# What every release archive's name matches, so that a build folder keeps only its own.
set(CHIPSET_RELEASE_ARCHIVE_PATTERN "ChipsetRuntimeDxe-*.tar.gz")
set(CHIPSET_RELEASE_FILES
    ChipsetRuntimeDxe.efi        # the image
    ChipsetRuntimeDxe.ffs        # its firmware file
    ChipsetRuntimeDxe.inf        # the binary module: its INF and the files it names
    ChipsetRuntimeDxe.depex
    ChipsetRuntimeDxe.ui
    ChipsetRuntimeDxe.debug.efi  # the image's symbol file
    chipset-runtime.gdb          # gdb loads the symbol file with it
    OnBoardCheck.efi             # the conformance cases safe on a board, for the shell
    INTEGRATION.md               # the board's integration text (tools/release/integration.md.in)
    BUILD-INFO                   # what it was built from (tools/release/build_info.py)
    LICENSE                      # the top of the tree's, copied
    CHANGELOG.md)

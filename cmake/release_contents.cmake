# What the release holds and what it is called: the image build writes it (cmake/release.cmake)
# and the image tests unpack it and check it against the build (tests/image). The files are
# named as they lie in the image build's folder, and keep those names in the archive.
set(CHIPSET_RELEASE_NAME ChipsetRuntimeDxe-${CHIPSET_BOARD_FILE_VERSION}-${CHIPSET_BOARD_NAME})
set(CHIPSET_RELEASE_ARCHIVE ${CHIPSET_RELEASE_NAME}.tar.gz)
set(CHIPSET_RELEASE_FILES
    ChipsetRuntimeDxe.efi        # the image
    ChipsetRuntimeDxe.ffs        # its firmware file
    ChipsetRuntimeDxe.inf        # the binary module: its INF and the files it names
    ChipsetRuntimeDxe.depex
    ChipsetRuntimeDxe.ui
    ChipsetRuntimeDxe.debug.efi  # the image's symbol file
    OnBoardCheck.efi             # the conformance cases safe on a board, for the shell
    INTEGRATION.md)              # docs/integrating.md and docs/debugging.md

# SPDX-License-Identifier: BSD-2-Clause-Patent
# The driver as an EDK II binary module, beside the image and its firmware file: the INF that
# a platform's FDF lists, and the user-interface name the INF names. Its other files are the
# image and the dependency expression (written with the firmware file, cmake/image.cmake), and
# the image's symbol file (cmake/symbol_file.cmake), which no section takes: DISPOSABLE.
# The INF names its files relative to itself, so the five travel together; the image tests
# read it back (tests/image/check_binary_module.py). Its VERSION_STRING is the board's decimal
# module version; the board's version text is the firmware file's version section.
set(CHIPSET_MODULE_UI ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.ui)
# The name alone, without a line end: the file's text is the name.
file(CONFIGURE OUTPUT ${CHIPSET_MODULE_UI} CONTENT "ChipsetRuntimeDxe")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.inf @ONLY CONTENT [=[
## @file
#  ChipsetRuntimeDxe, prebuilt for the board "@CHIPSET_BOARD_NAME@": the southbridge's
#  ResetSystem, real-time clock and Metronome as a runtime DXE driver. List it in the DXE
#  volume's [FV] section of the platform's FDF and drop the platform's own providers of the
#  same services. Written by the driver's image build; the files it names lie beside it.
##

[Defines]
  INF_VERSION    = 0x0001001B
  BASE_NAME      = ChipsetRuntimeDxe
  FILE_GUID      = @CHIPSET_BOARD_FILE_GUID@
  MODULE_TYPE    = DXE_RUNTIME_DRIVER
  VERSION_STRING = @CHIPSET_BOARD_MODULE_VERSION@

[Binaries.X64]
  PE32|ChipsetRuntimeDxe.efi|*
  # The variable and variable-write architectural protocols: the clock check at load reads
  # "EfiTime" and may write it before the entry installs anything.
  DXE_DEPEX|ChipsetRuntimeDxe.depex|*
  UI|ChipsetRuntimeDxe.ui|*
  # The image linked again with its DWARF debug information, for a debugger.
  DISPOSABLE|ChipsetRuntimeDxe.debug.efi
]=])

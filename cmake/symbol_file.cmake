# SPDX-License-Identifier: BSD-2-Clause-Patent
# The image's symbol file, ChipsetRuntimeDxe.debug.efi: the image linked a second time, from the
# same objects and with the same options, keeping the DWARF debug information that the objects
# carry, which gdb reads from a PE file. The image itself is linked with /debug:none, which
# leaves that information out as the objects are read, so it does not change the image's bytes;
# image.symbol_file checks that the symbol file holds the image's code and data at the image's
# addresses.
#
# gdb cannot demangle the image's C++ names (the Microsoft scheme of the image's target) and
# would name a function by such a name wherever the debug information gives it one. So it
# gives none: linkage names go only to the functions it records as inlined somewhere, and
# without inline tables (code inlined into a function counts as the line of it that calls that
# code) it records none. gdb then names each function from its declaration: GetTime is GetTime.
#
# The debug information names the tree and the build directory by fixed roots (the longer
# prefix applies to a build directory inside the tree), so that the symbol file is the same
# from any build directory, as the image is.
set(CHIPSET_SYMBOL_FILE ${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.debug.efi)

set(debug_information -gdwarf -gno-inline-line-tables -mllvm -dwarf-linkage-names=Abstract
                      -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=/ChipsetRuntimeDxe
                      -fdebug-prefix-map=${CMAKE_BINARY_DIR}=/ChipsetRuntimeDxe-build)
target_compile_options(driver_objects PRIVATE ${debug_information})
target_compile_options(ChipsetRuntimeDxe PRIVATE ${debug_information})

add_executable(ChipsetRuntimeDxeSymbols $<TARGET_OBJECTS:driver_objects>
                                        $<TARGET_OBJECTS:ChipsetRuntimeDxe>)
set_target_properties(ChipsetRuntimeDxeSymbols PROPERTIES OUTPUT_NAME ChipsetRuntimeDxe.debug
                                                          SUFFIX .efi)
target_link_options(ChipsetRuntimeDxeSymbols PRIVATE ${CHIPSET_IMAGE_LINK_OPTIONS} /debug:dwarf)

# The gdb script that loads the symbol file where the firmware loaded the image, taken into the
# release beside it (docs/debugging.md).
configure_file(${PROJECT_SOURCE_DIR}/tools/gdb/chipset-runtime.gdb
               ${CMAKE_BINARY_DIR}/chipset-runtime.gdb COPYONLY)

# SPDX-License-Identifier: BSD-2-Clause-Patent
# The build's own cache variables. Any other CHIPSET_* variable given to the build is refused
# rather than ignored: a setting that looks like it took effect and did not is worse than an
# error. What a board changes is set in its board.toml, not here.
set(CHIPSET_CACHE_VARIABLES
    CHIPSET_BOARD_DIR          # the board (cmake/board.cmake)
    CHIPSET_WARNINGS_AS_ERRORS # every build
    CHIPSET_SANITIZE           # the host build's sanitizers
    CHIPSET_FUZZ_BUILD         # the fuzz build (CMakePresets.json, cmake/host.cmake)
    CHIPSET_EXTRA_BOARDS       # the host build also builds and tests the extra boards
    CHIPSET_FUZZ_RUN           # the host build's fuzz target and short fuzzing run
    CHIPSET_TEST_IMAGES        # the image build's test images that only the tests load
    CHIPSET_CLANGXX            # the image's compiler and linker (cmake/toolchain-uefi-clang.cmake)
    CHIPSET_LLD_LINK
    CHIPSET_LLVM_OBJDUMP)      # the image checks' disassembler (tests/image)

get_cmake_property(cache_variables CACHE_VARIABLES)
foreach(variable IN LISTS cache_variables)
  if(variable MATCHES "^CHIPSET_" AND NOT variable IN_LIST CHIPSET_CACHE_VARIABLES)
    list(JOIN CHIPSET_CACHE_VARIABLES ", " known)
    message(FATAL_ERROR
            "${variable} is not a setting of this build (${known}). A board's "
            "settings, its firmware file's GUID and version among them, are in its board.toml; "
            "drop the variable from the cache with -U${variable}.")
  endif()
endforeach()

# SPDX-License-Identifier: BSD-2-Clause-Patent
# Cross toolchain for the firmware image: clang and lld-link producing a PE32+ EFI image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CHIPSET_IMAGE_BUILD ON)

find_program(CHIPSET_CLANGXX NAMES clang++-14 clang++ REQUIRED)
find_program(CHIPSET_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)

set(CMAKE_CXX_COMPILER ${CHIPSET_CLANGXX})
set(CMAKE_LINKER ${CHIPSET_LLD_LINK})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Freestanding: no library, no exceptions, no RTTI, no stack probes or protectors, and no red
# zone (firmware interrupt handlers run on the same stack).
set(CMAKE_CXX_FLAGS_INIT
    "--target=x86_64-unknown-windows -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector -mno-stack-arg-probe \
-mno-red-zone -fno-threadsafe-statics -fshort-wchar")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-Os")

set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> /nologo <LINK_FLAGS> <OBJECTS> /out:<TARGET> <LINK_LIBRARIES>")

# Header dependencies: the generic platform gives the compiler no depfile flags, so without
# these a changed header would leave stale objects in the image.
set(CMAKE_DEPFILE_FLAGS_CXX "-MD -MT <DEP_TARGET> -MF <DEP_FILE>")
set(CMAKE_CXX_DEPFILE_FORMAT gcc)

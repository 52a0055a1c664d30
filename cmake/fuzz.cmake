# SPDX-License-Identifier: BSD-2-Clause-Patent
# The fuzz build: the driver's sources on the simulated machine compiled with clang's
# coverage-guided fuzzing and its sanitizers, for the fuzz target (tests/fuzz/).

set(CHIPSET_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                       -fno-sanitize-recover=undefined)
add_compile_options(${CHIPSET_FUZZ_FLAGS})
add_link_options(-fsanitize=address,undefined)
# As in the host build: the driver's globals stay plain bytes in its data section, without
# redzones. The coverage counters lie in sections of their own, which a load leaves alone.
target_compile_options(driver_objects PRIVATE ${CHIPSET_FUZZ_FLAGS} -mllvm -asan-globals=0)

include(cmake/driver_on_simulator.cmake)

add_subdirectory(sim)
add_subdirectory(tools/chipset_sim)
add_subdirectory(tests/fuzz)

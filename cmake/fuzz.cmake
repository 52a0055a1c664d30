# The fuzz build: the driver's sources on the simulated machine compiled with clang's
# coverage-guided fuzzing and its sanitizers, for the fuzz target (tests/fuzz/).
target_include_directories(driver_objects PUBLIC ${PROJECT_SOURCE_DIR}/sim/backend)
# The driver is compiled without exceptions, as in the image. The simulated machine's stops
# (a reset, a power cut, a spent access budget) unwind through the driver's frames on their
# unwind tables without running any of the driver's code on the way out, a scope guard's
# restore included: on hardware the platform has simply gone.
target_compile_options(driver_objects PRIVATE -fno-exceptions -funwind-tables)

set(CHIPSET_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                       -fno-sanitize-recover=undefined)
add_compile_options(-Wall -Wextra $<$<BOOL:${CHIPSET_WARNINGS_AS_ERRORS}>:-Werror>
                    ${CHIPSET_FUZZ_FLAGS})
add_link_options(-fsanitize=address,undefined)
# As in the host build: the driver's globals stay plain bytes in its data section, without
# redzones. The coverage counters lie in sections of their own, which a load leaves alone.
target_compile_options(driver_objects PRIVATE ${CHIPSET_FUZZ_FLAGS} -mllvm -asan-globals=0)

include(cmake/driver_data_section.cmake)

add_subdirectory(sim)
add_subdirectory(tools/chipset_sim)
add_subdirectory(tests/fuzz)

# The host build: the driver's sources on the simulated machine, with tests, benchmarks and
# chipset-sim.
target_include_directories(driver_objects PUBLIC ${PROJECT_SOURCE_DIR}/sim/backend)

option(CHIPSET_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CHIPSET_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Driver globals must stay plain bytes in the driver's data section (see below), so
  # AddressSanitizer leaves them without redzones.
  target_compile_options(driver_objects PRIVATE --param=asan-globals=0)
endif()

include(cmake/driver_data_section.cmake)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

add_subdirectory(sim)
add_subdirectory(tools)
add_subdirectory(tests)
add_subdirectory(bench)

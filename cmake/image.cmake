# The firmware image: the driver's objects and the compiler support routines, linked into a
# PE32+ runtime driver with base relocations and no imports.
target_include_directories(driver_objects PUBLIC ${PROJECT_SOURCE_DIR}/platform/x86)

add_executable(ChipsetRuntimeDxe $<TARGET_OBJECTS:driver_objects> platform/x86/compiler_support.cpp)
set_target_properties(ChipsetRuntimeDxe PROPERTIES SUFFIX .efi)
target_link_options(ChipsetRuntimeDxe PRIVATE
  /driver
  /subsystem:efi_runtime_driver
  /entry:DriverEntryPoint
  /nodefaultlib
  /dynamicbase
  /align:4096
  /filealign:4096
  /debug:none
  /opt:ref
  /map:${CMAKE_BINARY_DIR}/ChipsetRuntimeDxe.map)

# The firmware tests' conformance application, built with the same toolchain.
add_subdirectory(tests/firmware/conformance ${CMAKE_BINARY_DIR}/conformance)

# The operating-system tests' correction of the memory attributes table, same toolchain.
add_subdirectory(tests/os/runtime_attributes ${CMAKE_BINARY_DIR}/runtime_attributes)

# The test platform's window driver for QEMU, same toolchain.
add_subdirectory(tests/firmware/platform/chipset_window ${CMAKE_BINARY_DIR}/chipset_window)

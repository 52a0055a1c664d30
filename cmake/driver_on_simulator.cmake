# SPDX-License-Identifier: BSD-2-Clause-Patent
# The driver's objects as the simulated machine runs them, in the host and the fuzz build.

# The hardware seam's backend is the simulator's.
target_compile_definitions(driver_objects PUBLIC
                           HARDWARE_BACKEND_HEADER="sim/backend/hardware_backend.h")

# The driver is compiled without exceptions, as in the image. The simulated machine's stops
# (a reset, a power cut, a spent access budget) unwind through the driver's frames on their
# unwind tables without running any of the driver's code on the way out, a scope guard's
# restore included: on hardware the platform has simply gone.
target_compile_options(driver_objects PRIVATE -fno-exceptions -funwind-tables)

# All of the driver's writable data is kept in one section, driver_data, so that the
# simulator can restore it to its load-time contents whenever it "loads the image". The
# driver's objects are combined into one relocatable object, their writable sections renamed,
# and the result is checked: any writable section left outside driver_data fails the build.
set(DRIVER_COMBINED ${CMAKE_BINARY_DIR}/driver_combined.o)
set(DRIVER_HOST_OBJECT ${CMAKE_BINARY_DIR}/driver_host.o)

set(DRIVER_WRITABLE_SECTIONS .data .bss .data.rel .data.rel.local)
set(DRIVER_RENAMES)
foreach(section IN LISTS DRIVER_WRITABLE_SECTIONS)
  list(APPEND DRIVER_RENAMES --rename-section ${section}=driver_data,alloc,load,data,contents)
endforeach()

add_custom_command(
  OUTPUT ${DRIVER_HOST_OBJECT}
  COMMAND ${CMAKE_LINKER} -r -o ${DRIVER_COMBINED} $<TARGET_OBJECTS:driver_objects>
  COMMAND ${CMAKE_OBJCOPY} ${DRIVER_RENAMES} ${DRIVER_COMBINED} ${DRIVER_HOST_OBJECT}
  COMMAND ${CMAKE_COMMAND} -DOBJECT=${DRIVER_HOST_OBJECT} -DREADELF=${CMAKE_READELF}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_driver_data.cmake
  DEPENDS driver_objects $<TARGET_OBJECTS:driver_objects>
          ${PROJECT_SOURCE_DIR}/cmake/check_driver_data.cmake
  COMMAND_EXPAND_LISTS
  COMMENT "Gathering the driver's data into one section")

add_library(driver_host STATIC ${DRIVER_HOST_OBJECT})
set_source_files_properties(${DRIVER_HOST_OBJECT} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
set_target_properties(driver_host PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(driver_host INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(driver_host INTERFACE
                           HARDWARE_BACKEND_HEADER="sim/backend/hardware_backend.h")

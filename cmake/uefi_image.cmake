# SPDX-License-Identifier: BSD-2-Clause-Patent
# The test images (test applications, a test platform's driver): UEFI images other than the
# driver, built with the image's toolchain from the project's UEFI definitions and hardware
# seam, and placed beside the driver's image.

# The include directories every test image's code shares.
function(uefi_image_compile_settings Target Scope)
  target_include_directories(${Target} ${Scope} ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${Target} ${Scope}
                             HARDWARE_BACKEND_HEADER="platform/x86/hardware_backend.h")
endfunction()

# add_uefi_library(NAME SOURCES ...): code that several test images share, a static library
# from which each image takes what it uses.
function(add_uefi_library Name)
  cmake_parse_arguments(PARSE_ARGV 1 LIBRARY "" "" "SOURCES")
  add_library(${Name} STATIC ${LIBRARY_SOURCES})
  uefi_image_compile_settings(${Name} PUBLIC)
endfunction()

# add_uefi_image(NAME SUBSYSTEM efi_application|efi_boot_service_driver ENTRY SYMBOL
#                SOURCES ... [LIBRARIES ...]): a test image, linked with the given libraries of
# add_uefi_library.
function(add_uefi_image Name)
  cmake_parse_arguments(PARSE_ARGV 1 IMAGE "" "SUBSYSTEM;ENTRY" "SOURCES;LIBRARIES")
  add_executable(${Name} ${IMAGE_SOURCES} ${PROJECT_SOURCE_DIR}/platform/x86/compiler_support.cpp)
  uefi_image_compile_settings(${Name} PRIVATE)
  target_link_libraries(${Name} PRIVATE ${IMAGE_LIBRARIES})
  set_target_properties(${Name} PROPERTIES SUFFIX .efi RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(${Name} PRIVATE
    /subsystem:${IMAGE_SUBSYSTEM}
    /entry:${IMAGE_ENTRY}
    /nodefaultlib
    /dynamicbase
    /filealign:4096
    /debug:none)
endfunction()

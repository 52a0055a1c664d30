# add_uefi_image(NAME SUBSYSTEM efi_application|efi_boot_service_driver ENTRY SYMBOL
#                SOURCES ...): a UEFI image other than the driver (a test application, a
# test platform's driver), built with the image's toolchain from the project's UEFI
# definitions and hardware seam, and placed beside the driver's image.
function(add_uefi_image Name)
  cmake_parse_arguments(PARSE_ARGV 1 IMAGE "" "SUBSYSTEM;ENTRY" "SOURCES")
  add_executable(${Name} ${IMAGE_SOURCES} ${PROJECT_SOURCE_DIR}/platform/x86/compiler_support.cpp)
  target_include_directories(${Name} PRIVATE ${PROJECT_SOURCE_DIR}
                             ${PROJECT_SOURCE_DIR}/platform/x86)
  target_compile_options(${Name} PRIVATE -Wall -Wextra
                         $<$<BOOL:${CHIPSET_WARNINGS_AS_ERRORS}>:-Werror>)
  set_target_properties(${Name} PROPERTIES SUFFIX .efi RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(${Name} PRIVATE
    /subsystem:${IMAGE_SUBSYSTEM}
    /entry:${IMAGE_ENTRY}
    /nodefaultlib
    /dynamicbase
    /filealign:4096
    /debug:none)
endfunction()

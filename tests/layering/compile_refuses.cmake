# SPDX-License-Identifier: BSD-2-Clause-Patent
# Compiles one source of the driver's headers for its syntax alone, and fails unless the
# compiler accepts it as it is, or, given a CASE, refuses it with a conversion from the type
# FROM to the type TO: the one the case's call asks for and the compiler does not make.
#   cmake -DCOMPILER=... -DSOURCE_DIR=... -DSOURCE=... [-DCASE=MACRO -DFROM=type -DTO=type]
#         -P compile_refuses.cmake
set(command ${COMPILER} -std=c++20 -fsyntax-only -I${SOURCE_DIR}
    "-DHARDWARE_BACKEND_HEADER=\"platform/x86/hardware_backend.h\"")
if(DEFINED CASE)
  list(APPEND command -D${CASE})
endif()
# In the C locale both compilers quote types with plain apostrophes.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${command} ${SOURCE}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT DEFINED CASE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not compile:\n${errors}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles with ${CASE}, which must not")
endif()
# g++: "cannot convert 'const A' to 'B'", "invalid conversion from 'int' to 'B'"; clang: "no
# known conversion from 'const A' to 'B'".
if(NOT errors MATCHES "error: .*'(const )?${FROM}' to '${TO}'")
  message(FATAL_ERROR "${SOURCE} is refused with ${CASE}, but not for a conversion from ${FROM} "
                      "to ${TO}:\n${errors}")
endif()

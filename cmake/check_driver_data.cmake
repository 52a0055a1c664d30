# SPDX-License-Identifier: BSD-2-Clause-Patent
# Fails when the combined driver object has a writable section other than driver_data, or
# a constructor list of its own.
execute_process(COMMAND ${READELF} -S -W ${OBJECT} OUTPUT_VARIABLE sections
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${sections}")
set(stray)
foreach(line IN LISTS lines)
  # Section lines read: [Nr] Name Type Address Off Size ES Flg Lk Inf Al
  if(line MATCHES "^ *\\[ *[0-9]+\\] +([^ ]+) +[A-Z_]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +([A-Za-z]*) ")
    set(name ${CMAKE_MATCH_1})
    set(flags ${CMAKE_MATCH_2})
    # Constant tables of pointers (.data.rel.ro*) are writable only while the loader relocates
    # them. Sanitizer start-up code brings prioritised constructor lists (.init_array.NNNNN);
    # the driver itself must have no constructors, so a plain .init_array is an error too.
    # The fuzz build's coverage counters and tables (__sancov_*) belong to the fuzzer, which
    # reads them across loads.
    if(flags MATCHES "W" AND flags MATCHES "A" AND NOT name STREQUAL "driver_data"
       AND NOT name MATCHES "^\\.data\\.rel\\.ro"
       AND NOT name MATCHES "^\\.init_array\\.[0-9]+$"
       AND NOT name MATCHES "^__sancov_")
      list(APPEND stray ${name})
    endif()
  endif()
endforeach()
if(stray)
  message(FATAL_ERROR "driver objects keep writable data outside driver_data: ${stray}")
endif()

# SPDX-License-Identifier: BSD-2-Clause-Patent
# chipset_add_gtest(TARGET PREFIX <prefix> [PROPERTIES <name> <value> ...]): every test of a
# gtest binary as a CTest test of its own, named <prefix><suite>.<test>.
#
# Every test folder registers its binaries through this one call, so that all names follow one
# rule: a parameterised case is named by its instantiation's name generator alone. Without
# NO_PRETTY_VALUES, CMake puts gtest's print of the parameter into the name: struct bytes with
# pointers (a new name each build), the fuzz corpus's absolute paths, statuses as numbers, and
# lines of several hundred characters. tests/names checks the names that result.
include(GoogleTest)

function(chipset_add_gtest Target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "PROPERTIES")
  if(NOT arg_PREFIX OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "chipset_add_gtest(${Target} PREFIX <prefix> [PROPERTIES ...])")
  endif()
  # Listing the tests runs the binary; a sanitized binary on a busy machine can take a while.
  gtest_discover_tests(${Target} TEST_PREFIX ${arg_PREFIX} DISCOVERY_TIMEOUT 60
                       NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES ${arg_PROPERTIES})
endfunction()

# SPDX-License-Identifier: BSD-2-Clause-Patent
# The Python of tests/ and tools/ is one tree of packages whose root is the top of the source
# tree (tools.qemu, tests.harness, tools.firmware_volume, ...). Every command that
# runs it has that root as PYTHONPATH and runs with -P, so that the script's own folder is not
# searched as well and every module is imported by its one name; -B leaves no bytecode
# caches in the source tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# A build or configure step that runs a script: ${CHIPSET_PYTHON} script.py ARGS...
set(CHIPSET_PYTHON ${CMAKE_COMMAND} -E env PYTHONPATH=${PROJECT_SOURCE_DIR}
                   ${Python3_EXECUTABLE} -B -P)

# add_python_test(NAME SCRIPT ARGS...): a test that runs a script. CTest gives the test the
# path itself, so that it runs the interpreter directly and its timeout reaches the script.
function(add_python_test name script)
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} -B -P ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR})
endfunction()

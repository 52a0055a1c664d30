# SPDX-License-Identifier: BSD-2-Clause-Patent
# Runs COMMAND (a list) and fails unless it exits with 0 and its standard output matches
# EXPECT: CTest's PASS_REGULAR_EXPRESSION alone would ignore the exit status. chipset-sim stops
# at its access budget within seconds; one still running after two minutes is stuck, and is
# killed.
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE Output ERROR_VARIABLE Errors
                RESULT_VARIABLE Status TIMEOUT 120)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "exit status ${Status}\n${Output}${Errors}")
endif()
if(NOT Output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match \"${EXPECT}\":\n${Output}")
endif()

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The on-board check: run from the UEFI Shell on a board whose firmware holds the driver, it
// runs the conformance cases that are safe there (nothing resets the board, nothing relies on
// the test platform) and prints one line per case and a closing "N passed, N failed" line.
// The clock, the alarm and the driver's variables are put back as they were found.
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/on_board_check/found_state.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/firmware.h"

extern "C" EFI_STATUS EFIAPI OnBoardCheckMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table) {
  UseFirmware(ImageHandle, Table);
  UseConsole(Table);

  FoundState Found;
  const bool Restorable = Check("record.clock_alarm_and_variables", Found.Record());
  RunInstallationCases();
  if (Restorable) {
    RunTimeCases();
    RunClockModeCases();
    RunWakeupCases();
  } else {
    Line().Text("info: the time, clock mode and wakeup cases do not run").Print();
  }
  RunResetNotificationStatusCases();
  if (Restorable) {
    Check("restore.clock_alarm_and_variables", Found.PutBack());
  }
  PrintSummary();
  return AllPassed() ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The conformance application: run from the UEFI Shell after the driver is loaded, it calls
// the driver's services through the system table and prints one line per case.
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

using CaseGroup = void (*)();

constexpr CaseGroup Groups[] = {
    RunInstallationCases,
    RunWindowCases,
    RunTickCases,
    RunTimeCases,
    RunClockModeCases,
    RunWakeupCases,
    RunResetNotificationCases,
    RunResetCases,
};

// The cases leave the clock on dates of their own; it goes back to the time the application
// found (a few seconds behind by then), with its zone, and the alarm off.
void RestoreClock(const EFI_TIME& Found) {
  EFI_TIME Time = Found;
  Time.Nanosecond = 0;
  Check("restore.clock", RuntimeServices->SetTime(&Time) == EFI_SUCCESS &&
                             RuntimeServices->SetWakeupTime(FALSE, nullptr) == EFI_SUCCESS);
}

} // namespace

extern "C" EFI_STATUS EFIAPI ConformanceMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table) {
  UseFirmware(ImageHandle, Table);
  UseConsole(Table);

  EFI_TIME Found = {};
  bool Readable = RuntimeServices->GetTime(&Found, nullptr) == EFI_SUCCESS;
  for (CaseGroup Run : Groups) {
    Run();
  }
  if (Check("restore.clock_readable_at_start", Readable)) {
    RestoreClock(Found);
  }
  PrintSummary();
  return AllPassed() ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

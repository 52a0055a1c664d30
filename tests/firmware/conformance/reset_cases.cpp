// SPDX-License-Identifier: BSD-2-Clause-Patent
// ResetSystem with a type past the defined ones runs the hooks (POST code 0x07, which the
// test harness reads at port 0x80) and returns to its caller. On the way it has lowered the
// TPL for the reset-system group's notifications and raised it back: the caller must find
// its own TPL again.
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/uefi_app/firmware.h"

void RunResetCases() {
  const EFI_TPL Before = BootServices->RaiseTPL(TPL_HIGH_LEVEL);
  BootServices->RestoreTPL(Before);
  RuntimeServices->ResetSystem(static_cast<EFI_RESET_TYPE>(7), EFI_SUCCESS, 0, nullptr);
  const EFI_TPL After = BootServices->RaiseTPL(TPL_HIGH_LEVEL);
  BootServices->RestoreTPL(After);
  CheckValue("ResetSystem.type_7_returns_at_the_callers_tpl", After, Before);
}

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "reset/reset_sequences.h"

#include "platform/chipset_io.h"
#include "platform/hardware.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/reset_control.h"
#include "reset/capsule_pending.h"

BOOLEAN FullResetEnabled = FALSE;

namespace {

// The reset control bits other than the kind are kept as the port holds them.
UINT8 ResetControlWithoutKind() {
  return ReadRegister(RESET_CONTROL) & static_cast<UINT8>(~RESET_CONTROL_KIND_MASK);
}

// The first write stores the kind with bit 2 clear; the repeated writes raise bit 2, and the
// edge starts the reset. There is no bound: the loop ends when the platform resets.
[[noreturn]] void StartReset(UINT8 Control) {
  WriteRegister(RESET_CONTROL, Control);
  const UINT8 Start = Control | RESET_CONTROL_RST_CPU | RESET_CONTROL_SYS_RST;
  for (;;) {
    WriteRegister(RESET_CONTROL, Start);
  }
}

} // namespace

void ColdReset() {
  UINT8 Control = ResetControlWithoutKind() | RESET_CONTROL_SYS_RST;
  if (FullResetEnabled == TRUE) {
    Control |= RESET_CONTROL_FULL_RST;
  }
  UpdateRegister(PM_RESET_CONTROL, 0, PM_RESET_CONTROL_COLD);
  StartReset(Control);
}

void WarmReset() {
  const UINT8 Control = ResetControlWithoutKind();
  if (!EFI_ERROR(CapsuleResetDispatch(EfiResetWarm))) {
    return;
  }
  StartReset(Control);
}

void ShutdownReset() {
  // Every general-purpose event enable off, so that no event wakes the platform again.
  WriteRegister(Gpe0EnableAt(ReadRegister(PM_GPE0_BLK)), 0);

  // Wake and power-button status cleared (write one to clear), so that neither ends the off
  // state at once.
  WriteRegister(Pm1StatusAt(ReadRegister(PM_PM1_EVT_BLK)), PM1_STS_WAK | PM1_STS_PWRBTN);

  const IoRegister16 Pm1Control = Pm1ControlAt(ReadRegister(PM_PM1_CNT_BLK));
  const UINT16 Pm1Cnt = ReadRegister(Pm1Control);
  WriteRegister(Pm1Control, static_cast<UINT16>(EnteringSleepType(Pm1Cnt, SLEEP_TYPE_S5)));

  WriteRegister(POST_CODE, POST_CODE_POWER_OFF);
  CpuDeadLoop();
}

void PlatformSpecificReset() {
  UpdateRegister(PM_RESET_CONTROL, PM_RESET_CONTROL_COLD, 0);
  // Fixed values, not merged with what the port holds: one edge of bit 2.
  WriteRegister(RESET_CONTROL, RESET_CONTROL_SYS_RST);
  WriteRegister(RESET_CONTROL, RESET_CONTROL_SYS_RST | RESET_CONTROL_RST_CPU);
  CpuDeadLoop();
}

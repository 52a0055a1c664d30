#include "reset/reset_sequences.h"

#include "driver/driver_state.h"
#include "platform/chipset_io.h"
#include "platform/hardware.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/reset_control.h"
#include "reset/capsule_pending.h"
#include "reset/register_update.h"
#include "reset/sleep_type.h"

namespace {

// The reset control bits other than the kind are kept as the port holds them.
UINT8 ResetControlWithoutKind() {
  return IoRead8(RESET_CONTROL_PORT) & static_cast<UINT8>(~RESET_CONTROL_KIND_MASK);
}

// The first write stores the kind with bit 2 clear; the repeated writes raise bit 2, and the
// edge starts the reset. There is no bound: the loop ends when the platform resets.
[[noreturn]] void StartReset(UINT8 Control) {
  IoWrite8(RESET_CONTROL_PORT, Control);
  const UINT8 Start = Control | RESET_CONTROL_RST_CPU | RESET_CONTROL_SYS_RST;
  for (;;) {
    IoWrite8(RESET_CONTROL_PORT, Start);
  }
}

} // namespace

void ColdReset() {
  UINT8 Control = ResetControlWithoutKind() | RESET_CONTROL_SYS_RST;
  if (FullResetEnabled == TRUE) {
    Control |= RESET_CONTROL_FULL_RST;
  }
  UpdatePmRegister(PM_RESET_CONTROL, 0, PM_RESET_CONTROL_COLD);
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
  const UINT16 Gpe0Block = ReadPmBase16(PM_GPE0_BLK_LOW);
  IoWrite32(static_cast<UINT16>(Gpe0Block + GPE0_EN_OFFSET), 0);

  // Wake and power-button status cleared (write one to clear), so that neither ends the off
  // state at once.
  const UINT16 Pm1EventBlock = ReadPmBase16(PM_PM1_EVT_BLK_LOW);
  IoWrite16(Pm1EventBlock, PM1_STS_WAK | PM1_STS_PWRBTN);

  const UINT16 Pm1ControlBlock = ReadPmBase16(PM_PM1_CNT_BLK_LOW);
  const UINT16 Pm1Cnt = IoRead16(Pm1ControlBlock);
  IoWrite16(Pm1ControlBlock, static_cast<UINT16>(EnteringSleepType(Pm1Cnt, SLEEP_TYPE_S5)));

  IoWrite8(POST_CODE_PORT, POST_CODE_POWER_OFF);
  CpuDeadLoop();
}

void PlatformSpecificReset() {
  UpdatePmRegister(PM_RESET_CONTROL, PM_RESET_CONTROL_COLD, 0);
  // Fixed values, not merged with what the port holds: one edge of bit 2.
  IoWrite8(RESET_CONTROL_PORT, RESET_CONTROL_SYS_RST);
  IoWrite8(RESET_CONTROL_PORT, RESET_CONTROL_SYS_RST | RESET_CONTROL_RST_CPU);
  CpuDeadLoop();
}

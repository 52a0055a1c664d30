// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "reset/capsule_shutdown.h"

#include "platform/chipset_io.h"
#include "platform/hardware.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/chipset_window.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "platform/uefi/uefi_base.h"

namespace {

// The window status bit clears on its write-one; each round is two window reads and a write,
// well under a microsecond apiece, so 1,024 rounds wait about a millisecond for a source that
// keeps setting it. A bit still set by then stays set, and the power-off goes ahead: left on,
// the platform would hang with the shutdown half done.
constexpr UINT32 POWER_STATUS_MAX_CLEARS = 1024;

// Each pass writes the delay port 256 times, about a microsecond per write on the legacy bus,
// so a pass lasts at least 256 us and 1,024 passes at least a quarter of a second: ten times
// the longest bounce of the button's contacts. A status that keeps coming back after that
// means the button is held, and the power-off goes ahead: a held button switches the platform
// off by itself after a few seconds anyway.
constexpr UINT32 POWER_BUTTON_MAX_PASSES = 1024;
// One pass of the delay: every byte value once, 0 to 255.
constexpr UINT32 IO_DELAY_WRITES = 256;

void ClearWindowPowerStatus() {
  for (UINT32 Round = 0; Round < POWER_STATUS_MAX_CLEARS; ++Round) {
    if ((ReadRegister(WINDOW_POWER_STATUS) & WINDOW_POWER_STATUS_PENDING) == 0) {
      return;
    }
    UpdateRegister(WINDOW_POWER_STATUS, 0, WINDOW_POWER_STATUS_PENDING);
  }
}

void IoDelay() {
  for (UINT32 I = 0; I < IO_DELAY_WRITES; ++I) {
    WriteRegister(IO_DELAY, static_cast<UINT8>(I));
  }
}

// The first write clears the button's status; the later ones write back every status bit
// that reads set, clearing those too.
void ClearPowerButtonStatus() {
  UINT16 Status = ReadRegister(PM1_STS) | PM1_STS_PWRBTN;
  for (UINT32 Pass = 0; Pass < POWER_BUTTON_MAX_PASSES; ++Pass) {
    WriteRegister(PM1_STS, Status);
    IoDelay();
    Status = ReadRegister(PM1_STS);
    if ((Status & PM1_STS_PWRBTN) == 0) {
      return;
    }
  }
}

} // namespace

void CapsuleShutdown() {
  ClearWindowPowerStatus();
  WriteRegister(PM_POWER_OFF_CONTROL, PM_POWER_OFF_CONTROL_CAPSULE);
  ClearPowerButtonStatus();

  const UINT16 Pm1Cnt = ReadRegister(PM1_CNT_16);
  WriteRegister(PM1_CNT_16, static_cast<UINT16>(EnteringSleepType(Pm1Cnt, SLEEP_TYPE_S5)));
  WriteRegister(POST_CODE, POST_CODE_POWER_OFF);
  CpuDeadLoop();
}

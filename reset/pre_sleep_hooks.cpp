// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "platform/chipset_io.h"
#include "platform/registers/cmos.h"
#include "reset/reset_hooks.h"

EFI_STATUS PreSleepHook() {
  SetRegisterBits(CMOS_EXT_SLEEP_FLAGS, CMOS_EXT_SLEEP_FLAGS_CAPSULE);
  // The platform's sleep protocol is reached only through the SMM services table, which this
  // driver, running outside SMM, does not hold: the step cannot succeed.
  return EFI_UNSUPPORTED;
}

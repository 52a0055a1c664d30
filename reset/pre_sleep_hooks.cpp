#include "reset/pre_sleep_hooks.h"

#include "platform/chipset_io.h"
#include "platform/registers/cmos.h"
#include "reset/reset_hooks.h"

EFI_STATUS PreSleepHook() {
  SetRegisterBits(CMOS_EXT_SLEEP_FLAGS, CMOS_EXT_SLEEP_FLAGS_CAPSULE);
  // The platform's sleep protocol lives in SMM and is reached through the SMM services table.
  // This driver runs outside SMM and holds no such table, so the step cannot be made.
  return EFI_UNSUPPORTED;
}

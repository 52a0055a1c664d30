// SPDX-License-Identifier: BSD-2-Clause-Patent
// The lean board's hooks and lists: one reset hook of its own, the driver's POST code before its
// capsule test, and nothing in the other three lists.
#include "platform/chipset_io.h"
#include "reset/reset_hooks.h"
#include "rtc/rtc_hooks.h"

namespace {

// The board's service processor reads the last reset type, its low byte, from this byte of the
// second CMOS bank.
constexpr ExtendedCmosRegister LAST_RESET_TYPE{0x90};

EFI_STATUS LogResetHook(EFI_RESET_TYPE ResetType, EFI_STATUS, UINTN, const void*) {
  WriteRegister(LAST_RESET_TYPE, static_cast<uint8_t>(ResetType));
  return EFI_SUCCESS;
}

} // namespace

// Every reset, the capsule course's included, is logged and shows its type's POST code before
// the capsule test.
const RESET_HOOK ResetHookList[] = {LogResetHook, ResetPostCodeHook, CapsulePendingHook, nullptr};

const PRE_SLEEP_HOOK PreSleepHookList[] = {nullptr};

const RTC_INIT_HOOK RtcInitHookList[] = {nullptr};

const CMOS_HEALTH_HOOK CmosHealthHookList[] = {nullptr};

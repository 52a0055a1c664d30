// SPDX-License-Identifier: BSD-2-Clause-Patent
// The example board's hooks and lists. Its embedded controller and the firmware share four
// bytes of the second CMOS bank: the controller logs the last reset type and the capsule sleep,
// learns when the clock was re-initialised, and tells when the coin cell was replaced, which
// makes the clock's time a guess however valid it looks. The chassis-intrusion latch, wired to
// a GPIO input that a PM register shows, tells the same of an opened case.
#include "platform/chipset_io.h"
#include "reset/reset_hooks.h"
#include "rtc/rtc_hooks.h"

namespace {

// The shared bytes, and what the controller reads in them.
// The last ResetSystem type, its low byte.
constexpr ExtendedCmosRegister EC_LAST_RESET{0x86};
// EC_SLEEP_PREPARED once the capsule sleep is set up.
constexpr ExtendedCmosRegister EC_SLEEP_MARK{0x87};
constexpr uint8_t EC_SLEEP_PREPARED = 0xA5;
// EC_CLOCK_REINITIALISED set at each re-initialisation.
constexpr ExtendedCmosRegister EC_CLOCK_EVENTS{0x88};
constexpr uint8_t EC_CLOCK_REINITIALISED = 0x01;
// EC_BATTERY_REPLACED after a new coin cell.
constexpr ExtendedCmosRegister EC_BATTERY{0x9E};
constexpr uint8_t EC_BATTERY_REPLACED = 0xBA;

// Latched when the case was opened, when the coin cell may have been taken out.
constexpr PmRegister GPIO_CHASSIS_INTRUSION{0xE0};
constexpr uint8_t GPIO_CHASSIS_INTRUSION_LATCHED = 0x01;

EFI_STATUS RecordResetHook(EFI_RESET_TYPE ResetType, EFI_STATUS, UINTN, const void*) {
  WriteRegister(EC_LAST_RESET, static_cast<uint8_t>(ResetType));
  return EFI_SUCCESS;
}

EFI_STATUS MarkSleepHook() {
  WriteRegister(EC_SLEEP_MARK, EC_SLEEP_PREPARED);
  return EFI_SUCCESS;
}

void NoteRtcInitHook() {
  SetRegisterBits(EC_CLOCK_EVENTS, EC_CLOCK_REINITIALISED);
}

BOOLEAN BatteryReplacedHook() {
  return ReadRegister(EC_BATTERY) == EC_BATTERY_REPLACED ? TRUE : FALSE;
}

BOOLEAN CaseOpenedHook() {
  return (ReadRegister(GPIO_CHASSIS_INTRUSION) & GPIO_CHASSIS_INTRUSION_LATCHED) != 0 ? TRUE
                                                                                      : FALSE;
}

} // namespace

// The capsule test stays first: with a capsule pending, a warm reset ends there.
const RESET_HOOK ResetHookList[] = {CapsulePendingHook, RecordResetHook, ResetPostCodeHook,
                                    nullptr};

const PRE_SLEEP_HOOK PreSleepHookList[] = {MarkSleepHook, PreSleepHook, nullptr};

const RTC_INIT_HOOK RtcInitHookList[] = {NoteRtcInitHook, nullptr};

// The board's own reasons to repair first; the platform's force-repair mark after them.
const CMOS_HEALTH_HOOK CmosHealthHookList[] = {BatteryReplacedHook, CaseOpenedHook, CmosMarkerHook,
                                               nullptr};

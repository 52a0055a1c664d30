// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "reset/capsule_sleep.h"

#include "platform/chipset_io.h"
#include "platform/hardware.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/chipset_window.h"
#include "platform/registers/cpu_control.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/rtc_registers.h"
#include "reset/reset_hooks.h"
#include "rtc/cmos_clock.h"

namespace {

// The platform wakes from the capsule sleep this long after the preparation read the clock.
constexpr UINT8 CAPSULE_WAKE_DELAY_SECONDS = 3;

constexpr UINT8 SECONDS_PER_MINUTE = 60;
constexpr UINT8 MINUTES_PER_HOUR = 60;
constexpr UINT8 HOURS_PER_DAY = 24;

// In 12-hour mode the hours register holds 1 to 12 with bit 7 set for PM. The BCD decoding
// turns bit 7 into a tens digit of 8, so a PM hour reads as 80 plus the hour.
constexpr UINT8 DECODED_PM_HOURS = 80;
constexpr UINT8 HOURS_PER_HALF_DAY = 12;

struct CLOCK_TIME {
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
};

// 11 AM is followed by 12 PM and 11 PM by 12 AM; 12 is followed by 1 of the same half.
constexpr UINT8 NextHour12(UINT8 DecodedHour) {
  const bool Pm = DecodedHour >= DECODED_PM_HOURS;
  UINT8 Hour = Pm ? static_cast<UINT8>(DecodedHour - DECODED_PM_HOURS) : DecodedHour;
  bool NextPm = Pm;
  if (Hour == HOURS_PER_HALF_DAY - 1) {
    NextPm = !Pm;
  }
  Hour = Hour >= HOURS_PER_HALF_DAY ? 1 : static_cast<UINT8>(Hour + 1);
  return NextPm ? static_cast<UINT8>(Hour + DECODED_PM_HOURS) : Hour;
}

static_assert(NextHour12(11) == 92 && NextHour12(91) == 12 && NextHour12(12) == 1 &&
              NextHour12(92) == 81 && NextHour12(1) == 2);

// The day is not advanced: the alarm ignores the day (status register D), so a time past
// midnight matches in the next day.
CLOCK_TIME WakeTimeAfter(CLOCK_TIME Now) {
  CLOCK_TIME Wake = Now;
  Wake.Second = static_cast<UINT8>(Wake.Second + CAPSULE_WAKE_DELAY_SECONDS);
  if (Wake.Second < SECONDS_PER_MINUTE) {
    return Wake;
  }
  Wake.Second = static_cast<UINT8>(Wake.Second - SECONDS_PER_MINUTE);
  Wake.Minute = static_cast<UINT8>(Wake.Minute + 1);
  if (Wake.Minute < MINUTES_PER_HOUR) {
    return Wake;
  }
  Wake.Minute = 0;
  if ((ReadRtcRegister(RTC_STATUS_B) & RTC_STATUS_B_24HR) != 0) {
    Wake.Hour = Wake.Hour + 1 < HOURS_PER_DAY ? static_cast<UINT8>(Wake.Hour + 1) : 0;
  } else {
    Wake.Hour = NextHour12(Wake.Hour);
  }
  return Wake;
}

// A clock whose update never ends leaves the wait after its bound; the registers are then read
// as they stand, because the sleep must be prepared either way. Each read masks interrupts for
// itself alone, not for the three together.
CLOCK_TIME ReadClockTime() {
  WaitForRtcUpdate();
  CLOCK_TIME Now;
  Now.Hour = ReadRtcRegister(RTC_HOURS);
  Now.Minute = ReadRtcRegister(RTC_MINUTES);
  Now.Second = ReadRtcRegister(RTC_SECONDS);
  return Now;
}

void ArmWakeAlarm() {
  // Reading status register C clears alarm flags left from before.
  ReadRtcRegister(RTC_STATUS_C);
  const CLOCK_TIME Wake = WakeTimeAfter(ReadClockTime());
  WriteRtcRegister(RTC_HOURS_ALARM, Wake.Hour);
  WriteRtcRegister(RTC_MINUTES_ALARM, Wake.Minute);
  WriteRtcRegister(RTC_SECONDS_ALARM, Wake.Second);
  // Only bit 7 kept: bits 0-6, the day-of-month alarm and a reserved bit, become 0, so that
  // the alarm matches on any day.
  WriteRtcRegister(RTC_STATUS_D, ReadRtcRegister(RTC_STATUS_D) & RTC_STATUS_D_VRT);
  WriteRtcRegister(RTC_STATUS_B, ReadRtcRegister(RTC_STATUS_B) | RTC_STATUS_B_AIE);
}

} // namespace

void DisableCaches() {
  WriteBackInvalidateCaches();
  WriteCr0(ReadCr0() | CR0_CD | CR0_NW);
  // Lines filled between the first flush and the CR0 write go too.
  WriteBackInvalidateCaches();
}

void PrepareCapsuleSleep() {
  DisableCaches();
  ArmWakeAlarm();

  // The clock's alarm may wake the platform.
  WriteRegister(PM1_EN, ReadRegister(PM1_EN) | PM1_EN_RTC);

  const UINT32 Pm1Cnt = ReadRegister(PM1_CNT_32);
  UpdateRegister(WINDOW_WAKE_CONFIG, 0, WINDOW_WAKE_CONFIG_CAPSULE);
  // Two writes: the field passes through 00 on its way to 01.
  UpdateRegister(WINDOW_SLEEP_CONFIG, WINDOW_SLEEP_CONFIG_MASK, 0);
  UpdateRegister(WINDOW_SLEEP_CONFIG, 0, WINDOW_SLEEP_CONFIG_CAPSULE);
  UpdateRegister(PM_SLEEP_CONTROL, PM_SLEEP_CONTROL_CAPSULE_CLEAR, 0);
  // S3 chosen but not entered: SLP_EN goes back as it was read.
  WriteRegister(PM1_CNT_32, WithSleepType(Pm1Cnt, SLEEP_TYPE_S3));

  // Bounded by the list's null terminator; the list is fixed when the driver is built.
  for (const PRE_SLEEP_HOOK* Hook = PreSleepHookList; *Hook != nullptr; ++Hook) {
    (*Hook)();
  }
  WriteRegister(POST_CODE, POST_CODE_CAPSULE_SLEEP_READY);
}

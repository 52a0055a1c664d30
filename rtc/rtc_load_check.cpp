// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "rtc/rtc_load_check.h"

#include "platform/chipset_io.h"
#include "platform/registers/cmos.h"
#include "rtc/cmos_clock.h"
#include "rtc/rtc_hooks.h"
#include "rtc/rtc_time_services.h"
#include "rtc/time_validation.h"

// The repair defaults, each part alone, pass the clock's own validation (see the header); the
// messages name the board's settings.
static_assert(IsTimeValid(&repair_defaults::DateAlone),
              "repair.date: not a date the clock accepts (1998-01-01 to 9999-12-31)");
static_assert(IsTimeValid(&repair_defaults::TimeOfDayAlone),
              "repair.time: not a time of day the clock accepts (00:00:00 to 23:59:59)");
static_assert(IsTimeValid(&repair_defaults::TimeZoneAlone),
              "repair.time_zone: not a time zone the clock accepts (-1440 to 1440, or 2047)");

BOOLEAN CmosMarkerHook() {
  return ReadRegister(CMOS_EXT_HEALTH_MARKER) == CMOS_FORCE_REPAIR_MARK ? TRUE : FALSE;
}

namespace {

bool PlatformWantsRepair() {
  for (const CMOS_HEALTH_HOOK* Hook = CmosHealthHookList; *Hook != nullptr; ++Hook) {
    if ((*Hook)() != FALSE) {
      return true;
    }
  }
  return false;
}

// Tells the platform that the clock was repaired. The index goes out whole, NMI mask clear,
// and interrupts are left as they are: nothing else touches the CMOS during start-up.
void MarkCmosRepaired() {
  WriteRegisterClearingNmiMask(CMOS_REPAIR_MARKER, CMOS_REPAIR_MARK);
}

// The time and date registers GetTime reads, and which half of the record each one belongs to.
struct TIME_REGISTER {
  CmosRegister Index;
  bool InDate;
};
constexpr TIME_REGISTER TimeRegisters[] = {
    {RTC_SECONDS, false}, {RTC_MINUTES, false}, {RTC_HOURS, false},  {RTC_DAY_OF_MONTH, true},
    {RTC_MONTH, true},    {RTC_YEAR, true},     {RTC_CENTURY, true},
};

// A register with a nibble above 9 reads as 0 through GetTime, and 0 is a valid second,
// minute, hour or year within the century, so the record alone would pass. The half of the
// record such a register belongs to is made invalid, so that the repair replaces that half and
// keeps the other. These reads follow GetTime's, and an update may fall in between (GetTime's
// first call also reads "EfiTime"); that does no harm, as a clock that held BCD still holds BCD.
void InvalidateNonBcdFields(EFI_TIME* Time) {
  for (const TIME_REGISTER& Register : TimeRegisters) {
    if (IsBcd(ReadRtcRegisterByte(Register.Index))) {
      continue;
    }
    if (Register.InDate) {
      Time->Month = 0;
    } else {
      Time->Hour = UINT8_MAX;
    }
  }
}

void SetDefaultDate(EFI_TIME* Time) {
  Time->Year = RtcRepairDefaults.Year;
  Time->Month = RtcRepairDefaults.Month;
  Time->Day = RtcRepairDefaults.Day;
}

void SetDefaultTimeOfDay(EFI_TIME* Time) {
  Time->Hour = RtcRepairDefaults.Hour;
  Time->Minute = RtcRepairDefaults.Minute;
  Time->Second = RtcRepairDefaults.Second;
}

// Keeps a valid date and restarts it at midnight; with a bad date, keeps a valid time of day.
void RepairRtc(EFI_TIME* Time) {
  MarkCmosRepaired();
  // Status A and B as the clock's re-initialisation leaves them: after a battery loss both
  // hold 0xFF, the divider stopped and every interrupt enable, the square wave and daylight
  // saving on, which would report an alarm nobody set and raise interrupts nobody asked for.
  InitRtcRegisters();

  Time->Daylight = RtcRepairDefaults.Daylight;
  Time->TimeZone = RtcRepairDefaults.TimeZone;
  Time->Nanosecond = RtcRepairDefaults.Nanosecond;

  EFI_TIME DateAlone = *Time;
  SetDefaultTimeOfDay(&DateAlone);
  if (IsTimeValid(&DateAlone)) {
    SetDefaultTimeOfDay(Time);
  } else {
    SetDefaultDate(Time);
  }
  if (!IsTimeValid(Time)) {
    SetDefaultTimeOfDay(Time);
  }
  // Nothing to report to: start-up carries on whatever the outcome.
  SetTime(Time);
}

} // namespace

void CheckRtcAtLoad() {
  EnsureRtcMode();
  EFI_TIME Time = {};
  const bool Read = !EFI_ERROR(GetTime(&Time, nullptr));
  if (Read) {
    InvalidateNonBcdFields(&Time);
  }
  if (!Read || !IsTimeValid(&Time) || PlatformWantsRepair()) {
    RepairRtc(&Time);
  }
}

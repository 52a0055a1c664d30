// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "rtc/rtc_time_services.h"

#include "platform/interrupts_masked.h"
#include "rtc/cmos_clock.h"
#include "rtc/time_validation.h"

TimeZoneRecord TimeZoneCache = {0, 0};
BOOLEAN TimeZoneCacheLoaded = FALSE;

// GetTime: the time registers, the year, then the time zone.

namespace {

// The clock counts whole seconds and its crystal is not characterised beyond that.
constexpr EFI_TIME_CAPABILITIES RtcCapabilities = {1, 0, FALSE};

// Everything but the seconds, in the order the clock is read: year within the century, month,
// day, hour, minute.
void ReadDateAndTimeOfDay(EFI_TIME* Time, UINT8* YearInCentury) {
  *YearInCentury = ReadRtcRegister(RTC_YEAR);
  Time->Month = ReadRtcRegister(RTC_MONTH);
  Time->Day = ReadRtcRegister(RTC_DAY_OF_MONTH);
  Time->Hour = ReadRtcRegister(RTC_HOURS);
  Time->Minute = ReadRtcRegister(RTC_MINUTES);
}

// The time registers as one consistent record, with interrupts masked from the wait for the
// update's end to the last read. The reads start with no update in progress and take far less
// than a second, so at most one update can fall among them; only an update that carries into
// the minute (the seconds wrapping round) can make them disagree, and a second pass, read in
// full right after that update, has the better part of a second before the next one. Returns
// the year within the century.
UINT8 ReadTimeRegisters(EFI_TIME* Time) {
  const InterruptsMasked Masked;
  WaitOutRtcUpdate();
  UINT8 YearInCentury;
  const UINT8 FirstSecond = ReadRtcRegister(RTC_SECONDS);
  ReadDateAndTimeOfDay(Time, &YearInCentury);
  Time->Second = ReadRtcRegister(RTC_SECONDS);
  if (Time->Second < FirstSecond) {
    ReadDateAndTimeOfDay(Time, &YearInCentury);
    Time->Second = ReadRtcRegister(RTC_SECONDS);
  } else {
    Time->Second = FirstSecond;
  }
  return YearInCentury;
}

// "EfiTime" is asked at most once per load; a variable that is missing, of another size or
// unreadable gives the defaults.
void LoadTimeZoneCache() {
  if (TimeZoneCacheLoaded != FALSE) {
    return;
  }
  TimeZoneRecord Stored;
  if (EFI_ERROR(ReadRtcVariable(EfiTimeVariableName, &Stored, sizeof(Stored)))) {
    Stored = TimeZoneDefaults;
  }
  TimeZoneCache = Stored;
  TimeZoneCacheLoaded = TRUE;
}

} // namespace

EFI_STATUS EFIAPI GetTime(EFI_TIME* Time, EFI_TIME_CAPABILITIES* Capabilities) {
  if (Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (!IsRtcInDriverMode()) {
    return EFI_DEVICE_ERROR;
  }

  const UINT8 YearInCentury = ReadTimeRegisters(Time);
  // The century is read with interrupts in their normal state, outside the masked stretch.
  Time->Year = RtcYear(YearInCentury);
  Time->Nanosecond = 0;

  LoadTimeZoneCache();
  Time->TimeZone = TimeZoneCache.TimeZone;
  Time->Daylight = TimeZoneCache.Daylight;

  if (Capabilities != nullptr) {
    *Capabilities = RtcCapabilities;
  }
  return EFI_SUCCESS;
}

// SetTime: the time registers with updates halted, then the time zone.

namespace {

void WriteTimeRegisters(const EFI_TIME* Time) {
  WriteRtcRegister(RTC_CENTURY, static_cast<UINT8>(Time->Year / YEARS_PER_CENTURY));
  WriteRtcRegister(RTC_YEAR, static_cast<UINT8>(Time->Year % YEARS_PER_CENTURY));
  WriteRtcRegister(RTC_MONTH, Time->Month);
  WriteRtcRegister(RTC_DAY_OF_MONTH, Time->Day);
  WriteRtcRegister(RTC_DAY_OF_WEEK, RtcDayOfWeek(Time));
  WriteRtcRegister(RTC_HOURS, Time->Hour);
  WriteRtcRegister(RTC_MINUTES, Time->Minute);
  WriteRtcRegister(RTC_SECONDS, Time->Second);
}

} // namespace

EFI_STATUS EFIAPI SetTime(const EFI_TIME* Time) {
  EnsureRtcMode();
  if (Time == nullptr || !IsTimeValid(Time)) {
    return EFI_INVALID_PARAMETER;
  }

  // The clock has no nanosecond register: Nanosecond is validated but not stored.
  HaltRtcUpdates();
  WriteTimeRegisters(Time);
  ResumeRtcUpdates();

  if (TimeZoneCacheLoaded != FALSE && Time->TimeZone == TimeZoneCache.TimeZone &&
      Time->Daylight == TimeZoneCache.Daylight) {
    return EFI_SUCCESS;
  }
  // The cache takes the new values only once "EfiTime" holds them, so that it never claims a
  // value the variable does not have: a failed write is then retried by the next SetTime.
  const TimeZoneRecord New = {Time->TimeZone, Time->Daylight};
  if (EFI_ERROR(RewriteRtcVariable(EfiTimeVariableName, &New, sizeof(New)))) {
    // The clock holds the new time already; only its zone could not be kept. The variable
    // service's own status (an invalid parameter, no room, write protection) means nothing to
    // SetTime's caller, and EFI_INVALID_PARAMETER would claim the time was refused: the
    // failure is the store's, a device error.
    return EFI_DEVICE_ERROR;
  }
  TimeZoneCache = New;
  TimeZoneCacheLoaded = TRUE;
  return EFI_SUCCESS;
}

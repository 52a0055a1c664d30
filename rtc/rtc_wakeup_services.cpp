// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "rtc/rtc_wakeup_services.h"

#include "platform/interrupts_masked.h"
#include "rtc/cmos_clock.h"
#include "rtc/time_validation.h"

// GetWakeupTime: the alarm registers, the flags, then "RTCALARM".

namespace {

// What GetWakeupTime reports for the month when "RTCALARM" was missing.
constexpr UINT8 RTC_ALARM_DEFAULT_MONTH = 1;

// The alarm's time of day, with interrupts masked from the wait for the update's end to the
// last of its registers.
void ReadAlarmTime(EFI_TIME* Time) {
  const InterruptsMasked Masked;
  WaitOutRtcUpdate();
  Time->Hour = ReadRtcRegister(RTC_HOURS_ALARM);
  Time->Minute = ReadRtcRegister(RTC_MINUTES_ALARM);
  Time->Second = ReadRtcRegister(RTC_SECONDS_ALARM);
}

// The day-of-month alarm in bits 0-5 of status register D, two BCD digits. A byte that is not
// two decimal digits reads as 0, as the other BCD registers do, rather than as a day made up
// from its nibbles.
UINT8 ReadAlarmDay() {
  return DecodeBcd(ReadRtcRegister(RTC_STATUS_D) & RTC_STATUS_D_DATE_ALARM_MASK);
}

void MergeStoredAlarm(EFI_TIME* Time) {
  RtcAlarmRecord Stored;
  const EFI_STATUS Status = ReadRtcVariable(RtcAlarmVariableName, &Stored, sizeof(Stored));
  if (!EFI_ERROR(Status)) {
    Time->Year = Stored.Year;
    Time->Day = Stored.Day;
    Time->TimeZone = Stored.TimeZone;
    Time->Daylight = Stored.Daylight;
  } else if (Status == EFI_NOT_FOUND) {
    Time->Year = RtcAlarmDefaults.Year;
    Time->Month = RTC_ALARM_DEFAULT_MONTH;
    Time->Day = RtcAlarmDefaults.Day;
    Time->TimeZone = RtcAlarmDefaults.TimeZone;
    Time->Daylight = RtcAlarmDefaults.Daylight;
    // Nothing to report to: the next call tries again.
    WriteRtcVariable(RtcAlarmVariableName, &RtcAlarmDefaults, sizeof(RtcAlarmDefaults));
  }
  // Any other failure leaves the values read from the clock.
}

} // namespace

EFI_STATUS EFIAPI GetWakeupTime(BOOLEAN* Enabled, BOOLEAN* Pending, EFI_TIME* Time) {
  if (Enabled == nullptr || Pending == nullptr || Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (!IsRtcInDriverMode()) {
    return EFI_DEVICE_ERROR;
  }

  ReadAlarmTime(Time);
  Time->Day = ReadAlarmDay();
  Time->Month = ReadRtcRegister(RTC_MONTH);

  const UINT8 StatusB = ReadRtcRegister(RTC_STATUS_B);
  // Reading status register C clears the alarm flag: a second call reports FALSE unless the
  // alarm fired again.
  const UINT8 StatusC = ReadRtcRegister(RTC_STATUS_C);
  *Enabled = (StatusB & RTC_STATUS_B_AIE) != 0 ? TRUE : FALSE;
  *Pending = (StatusC & RTC_STATUS_C_AF) != 0 ? TRUE : FALSE;

  Time->Year = RtcYear(ReadRtcRegister(RTC_YEAR));
  Time->Nanosecond = 0;
  Time->TimeZone = 0;
  Time->Daylight = 0;

  MergeStoredAlarm(Time);
  return EFI_SUCCESS;
}

// SetWakeupTime: the alarm registers with updates halted, the enable, then "RTCALARM".

namespace {

bool IsAlarmAcceptable(BOOLEAN Enable, const EFI_TIME* Time) {
  if (Time == nullptr) {
    return Enable == FALSE;
  }
  return IsTimeValid(Time) && Time->Year <= RTC_ALARM_MAX_YEAR;
}

// Bits of status register B that an alarm write keeps: the square wave, the data mode, the
// hour mode and the daylight-saving adjustment. The SET bit and the periodic and update-ended
// interrupts are cleared by the same write.
constexpr UINT8 RTC_STATUS_B_KEPT_BY_ALARM =
    RTC_STATUS_B_SQWE | RTC_STATUS_B_DM | RTC_STATUS_B_24HR | RTC_STATUS_B_DSE;

// Bits 6-7 of status register D are not part of the alarm and keep their value.
void WriteAlarmDay(UINT8 StatusD, UINT8 Day) {
  const UINT8 Kept = StatusD & static_cast<UINT8>(~RTC_STATUS_D_DATE_ALARM_MASK);
  WriteRtcRegister(RTC_STATUS_D, Kept | (EncodeBcd(Day) & RTC_STATUS_D_DATE_ALARM_MASK));
}

} // namespace

EFI_STATUS EFIAPI SetWakeupTime(BOOLEAN Enable, const EFI_TIME* Time) {
  if (!IsRtcInDriverMode()) {
    return EFI_DEVICE_ERROR;
  }
  if (!IsAlarmAcceptable(Enable, Time)) {
    return EFI_INVALID_PARAMETER;
  }

  const UINT8 OldStatusB = ReadRtcRegister(RTC_STATUS_B);
  HaltRtcUpdates();
  if (Time != nullptr) {
    const UINT8 StatusD = ReadRtcRegister(RTC_STATUS_D);
    WriteRtcRegister(RTC_HOURS_ALARM, Time->Hour);
    WriteRtcRegister(RTC_MINUTES_ALARM, Time->Minute);
    WriteRtcRegister(RTC_SECONDS_ALARM, Time->Second);
    WriteAlarmDay(StatusD, Time->Day);
  }
  // Clears an alarm that was already pending, so that only the new one can raise the flag.
  ReadRtcRegister(RTC_STATUS_C);
  // One write resumes updates and sets the alarm enable.
  const UINT8 AlarmEnable = Enable != FALSE ? RTC_STATUS_B_AIE : 0;
  WriteRtcRegister(RTC_STATUS_B, AlarmEnable | (OldStatusB & RTC_STATUS_B_KEPT_BY_ALARM));

  if (Time != nullptr) {
    RtcAlarmRecord Record = {};
    Record.Year = Time->Year;
    Record.Day = Time->Day;
    Record.TimeZone = Time->TimeZone;
    Record.Daylight = Time->Daylight;
    // The registers already hold the new alarm. A variable left with other attributes is
    // deleted and written again, as SetTime does for "EfiTime", or every later alarm would be
    // reported with the year, day, time zone and daylight flags it holds. One that still cannot
    // be written stays as it was, and GetWakeupTime then reports the new time of day with what
    // it held before; one deleted but not written again is missing, and GetWakeupTime reports
    // and stores the defaults.
    RewriteRtcVariable(RtcAlarmVariableName, &Record, sizeof(Record));
  }
  return EFI_SUCCESS;
}

// SPDX-License-Identifier: BSD-2-Clause-Patent
// Which time records the clock accepts, and the day of the week a date falls on.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"

// The years the clock accepts: 1998 to 9999.
inline constexpr UINT16 RTC_MIN_YEAR = 1998;
inline constexpr UINT16 RTC_MAX_YEAR = 9999;

// The time zones a record may carry, in minutes from UTC, besides EFI_UNSPECIFIED_TIMEZONE.
inline constexpr INT16 RTC_MIN_TIMEZONE = -1440;
inline constexpr INT16 RTC_MAX_TIMEZONE = 1440;

inline constexpr UINT32 RTC_MAX_NANOSECOND = 999999999;

namespace time_validation {

inline constexpr UINT8 JANUARY = 1;
inline constexpr UINT8 FEBRUARY = 2;
inline constexpr UINT8 MONTHS_PER_YEAR = 12;
inline constexpr UINT8 MAX_HOUR = 23;
inline constexpr UINT8 MAX_MINUTE = 59;
inline constexpr UINT8 MAX_SECOND = 59;

// The last day of each month of a common year, counted from 0 so that Day - 1 is compared
// against it.
inline constexpr UINT8 LastDayIndex[MONTHS_PER_YEAR] = {30, 27, 30, 29, 30, 29,
                                                        30, 30, 29, 30, 29, 30};

constexpr bool IsLeapYear(UINT16 Year) {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

constexpr bool IsDateValid(const EFI_TIME* Time) {
  // Years below the first fall through zero and come out large.
  if (static_cast<UINT16>(Time->Year - RTC_MIN_YEAR) > RTC_MAX_YEAR - RTC_MIN_YEAR) {
    return false;
  }
  if (Time->Month < JANUARY || Time->Month > MONTHS_PER_YEAR) {
    return false;
  }
  UINT8 LastDay = LastDayIndex[Time->Month - JANUARY];
  if (Time->Month == FEBRUARY && IsLeapYear(Time->Year)) {
    ++LastDay;
  }
  // Day 0 falls through zero and fails.
  return static_cast<UINT8>(Time->Day - 1) <= LastDay;
}

constexpr bool IsTimeOfDayValid(const EFI_TIME* Time) {
  return Time->Hour <= MAX_HOUR && Time->Minute <= MAX_MINUTE && Time->Second <= MAX_SECOND &&
         Time->Nanosecond <= RTC_MAX_NANOSECOND;
}

constexpr bool IsTimeZoneValid(INT16 TimeZone) {
  return TimeZone == EFI_UNSPECIFIED_TIMEZONE ||
         (TimeZone >= RTC_MIN_TIMEZONE && TimeZone <= RTC_MAX_TIMEZONE);
}

} // namespace time_validation

// TRUE when every field of Time (not null) is within its range and the day exists in its
// month. Daylight and the pad bytes are not looked at. Constant, so that the build can hold a
// board's repair defaults to it.
constexpr BOOLEAN IsTimeValid(const EFI_TIME* Time) {
  return time_validation::IsDateValid(Time) && time_validation::IsTimeOfDayValid(Time) &&
                 time_validation::IsTimeZoneValid(Time->TimeZone)
             ? TRUE
             : FALSE;
}

// The day of the week of a date that IsTimeValid accepts, as the clock's day-of-week register
// counts it: 1 = Sunday to 7 = Saturday.
UINT8 RtcDayOfWeek(const EFI_TIME* Time);

#include "rtc/time_validation.h"

namespace {

constexpr UINT8 JANUARY = 1;
constexpr UINT8 FEBRUARY = 2;
constexpr UINT8 MONTHS_PER_YEAR = 12;
constexpr UINT8 MAX_HOUR = 23;
constexpr UINT8 MAX_MINUTE = 59;
constexpr UINT8 MAX_SECOND = 59;
constexpr UINT8 DAYS_PER_WEEK = 7;

// The last day of each month of a common year, counted from 0 so that Day - 1 is compared
// against it.
constexpr UINT8 LastDayIndex[MONTHS_PER_YEAR] = {30, 27, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30};

constexpr bool IsLeapYear(UINT16 Year) {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

bool IsDateValid(const EFI_TIME* Time) {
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

bool IsTimeOfDayValid(const EFI_TIME* Time) {
  return Time->Hour <= MAX_HOUR && Time->Minute <= MAX_MINUTE && Time->Second <= MAX_SECOND &&
         Time->Nanosecond <= RTC_MAX_NANOSECOND;
}

bool IsTimeZoneValid(INT16 TimeZone) {
  return TimeZone == EFI_UNSPECIFIED_TIMEZONE ||
         (TimeZone >= RTC_MIN_TIMEZONE && TimeZone <= RTC_MAX_TIMEZONE);
}

} // namespace

BOOLEAN IsTimeValid(const EFI_TIME* Time) {
  return IsDateValid(Time) && IsTimeOfDayValid(Time) && IsTimeZoneValid(Time->TimeZone) ? TRUE
                                                                                        : FALSE;
}

UINT8 RtcDayOfWeek(const EFI_TIME* Time) {
  // The Gregorian rule with the year starting in March, so that the leap day comes last:
  // January and February count as months 11 and 12 of the year before, March as month 1.
  const UINT32 BeforeMarch = (14 - Time->Month) / MONTHS_PER_YEAR;
  const UINT32 Year = Time->Year - BeforeMarch;
  const UINT32 Month = Time->Month + MONTHS_PER_YEAR * BeforeMarch - 2;
  const UINT32 SundayBased =
      (Time->Day + Year + Year / 4 - Year / 100 + Year / 400 + (31 * Month) / 12) % DAYS_PER_WEEK;
  return static_cast<UINT8>(SundayBased + 1);
}

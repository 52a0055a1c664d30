// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/text/calendar_text.h"

#include <cstdio>

namespace sim {
namespace {

// Formats dates from UEFI records and from chrono times through one shared function, so both look
// the same. TimeText extends the record's form with time zone, daylight and nanosecond fields.
std::string Text(int Year, unsigned Month, unsigned Day, unsigned Hour, unsigned Minute,
                 unsigned Second) {
  // Widths in the format are minimums, so a month of 255 prints in full; six 32-bit numbers at
  // their longest still fit.
  char Buffer[96];
  std::snprintf(Buffer, sizeof Buffer, "%04d-%02u-%02u %02u:%02u:%02u", Year, Month, Day, Hour,
                Minute, Second);
  return Buffer;
}

} // namespace

std::string DateTimeText(const EFI_TIME& Time) {
  return Text(Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, Time.Second);
}

std::string DateTimeText(std::chrono::sys_seconds Time) {
  using namespace std::chrono;
  // floor rounds towards the past, so one second before 1970 becomes 1969-12-31 23:59:59 instead
  // of a negative time of day.
  const sys_days Day = floor<days>(Time);
  const year_month_day Date{Day};
  const hh_mm_ss<seconds> Clock{Time - Day};
  return Text(int{Date.year()}, unsigned{Date.month()}, unsigned{Date.day()},
              static_cast<unsigned>(Clock.hours().count()),
              static_cast<unsigned>(Clock.minutes().count()),
              static_cast<unsigned>(Clock.seconds().count()));
}

std::string TimeText(const EFI_TIME& Time) {
  std::string Result = DateTimeText(Time);
  Result += Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE ? " tz=unspecified"
                                                      : " tz=" + std::to_string(Time.TimeZone);
  // Printed as the raw number, so unusual flag combinations stay visible.
  Result += " dst=" + std::to_string(Time.Daylight);
  if (Time.Nanosecond != 0) {
    Result += " ns=" + std::to_string(Time.Nanosecond);
  }
  return Result;
}

} // namespace sim

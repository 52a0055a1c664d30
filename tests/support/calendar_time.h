// SPDX-License-Identifier: BSD-2-Clause-Patent
// Calendar times for tests that set the simulated clock or compare what a service returned
// with it.
#pragma once

#include <chrono>
#include <optional>

#include "platform/uefi/uefi_time.h"

namespace test_support {

inline std::chrono::sys_seconds At(int Year, unsigned Month, unsigned Day, int Hour = 0,
                                   int Minute = 0, int Second = 0) {
  using namespace std::chrono;
  return sys_days(year{Year} / month{Month} / day{Day}) + hours{Hour} + minutes{Minute} +
         seconds{Second};
}

// A time record's date and time of day as a calendar time; nothing when the record's fields
// are not a calendar date and time of day.
inline std::optional<std::chrono::sys_seconds> CalendarTime(const EFI_TIME& Time) {
  using namespace std::chrono;
  const year_month_day Date{year{Time.Year}, month{Time.Month}, day{Time.Day}};
  if (!Date.ok() || Time.Hour > 23 || Time.Minute > 59 || Time.Second > 59) {
    return std::nullopt;
  }
  return sys_days(Date) + hours{Time.Hour} + minutes{Time.Minute} + seconds{Time.Second};
}

} // namespace test_support

// A time record's date and time of day as a calendar time, for tests that compare what a
// service returned with the simulated clock.
#pragma once

#include <chrono>
#include <optional>

#include "platform/uefi/uefi_time.h"

namespace test_support {

// Nothing when the record's fields are not a calendar date and time of day.
inline std::optional<std::chrono::sys_seconds> CalendarTime(const EFI_TIME& Time) {
  using namespace std::chrono;
  const year_month_day Date{year{Time.Year}, month{Time.Month}, day{Time.Day}};
  if (!Date.ok() || Time.Hour > 23 || Time.Minute > 59 || Time.Second > 59) {
    return std::nullopt;
  }
  return sys_days(Date) + hours{Time.Hour} + minutes{Time.Minute} + seconds{Time.Second};
}

} // namespace test_support

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/support/efi_time.h"

#include <cstdio>

#include "sim/text/calendar_text.h"

namespace test_support {

EFI_TIME Efi(uint16_t Year, uint8_t Month, uint8_t Day, uint8_t Hour, uint8_t Minute,
             uint8_t Second, int16_t TimeZone, uint8_t Daylight) {
  // Zeroes what the parameters don't cover: the nanosecond and both pads.
  EFI_TIME Time = {};
  Time.Year = Year;
  Time.Month = Month;
  Time.Day = Day;
  Time.Hour = Hour;
  Time.Minute = Minute;
  Time.Second = Second;
  Time.TimeZone = TimeZone;
  Time.Daylight = Daylight;
  return Time;
}

EFI_TIME WithNanosecond(EFI_TIME Time, uint32_t Nanosecond) {
  Time.Nanosecond = Nanosecond;
  return Time;
}

} // namespace test_support

void PrintTo(const EFI_TIME& Time, std::ostream* Out) {
  char Nanosecond[16];
  // Nine digits with leading zeros: 5 prints as ".000000005".
  std::snprintf(Nanosecond, sizeof(Nanosecond), ".%09u", Time.Nanosecond);
  *Out << sim::DateTimeText(Time) << Nanosecond << " tz=" << Time.TimeZone
       << " dst=" << unsigned{Time.Daylight} << " pad1=" << unsigned{Time.Pad1}
       << " pad2=" << unsigned{Time.Pad2};
}

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The clock check at load: before the time services are published, make sure the clock holds
// a usable date and time, and repair it with as little change as possible when it does not or
// when the platform asks for it.
#pragma once

#include "board/board_settings.h"
#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"
#include "rtc/time_validation.h"

// What a repair puts in place of an invalid date; of the time of day beside a valid date, and
// beside an invalid one when the time of day is invalid too; and always of the time zone,
// daylight flags and nanoseconds. The board's settings.
inline constexpr EFI_TIME RtcRepairDefaults = {.Year = BOARD_RTC_REPAIR_YEAR,
                                               .Month = BOARD_RTC_REPAIR_MONTH,
                                               .Day = BOARD_RTC_REPAIR_DAY,
                                               .Hour = BOARD_RTC_REPAIR_HOUR,
                                               .Minute = BOARD_RTC_REPAIR_MINUTE,
                                               .Second = BOARD_RTC_REPAIR_SECOND,
                                               .Pad1 = 0,
                                               .Nanosecond = 0,
                                               .TimeZone = BOARD_RTC_REPAIR_TIME_ZONE,
                                               .Daylight = BOARD_RTC_REPAIR_DAYLIGHT,
                                               .Pad2 = 0};

// The repair writes the defaults through SetTime, which refuses what the clock would not
// accept, and puts each part beside a kept valid other part: so each part must pass the clock's
// own validation on its own. The build is configured only when each does (cmake/board.cmake
// compiles one check of each), and rtc_load_check.cpp holds them to it again.
namespace repair_defaults {
constexpr EFI_TIME Record(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute,
                          UINT8 Second, INT16 TimeZone) {
  EFI_TIME Time = {};
  Time.Year = Year;
  Time.Month = Month;
  Time.Day = Day;
  Time.Hour = Hour;
  Time.Minute = Minute;
  Time.Second = Second;
  Time.TimeZone = TimeZone;
  return Time;
}
inline constexpr EFI_TIME DateAlone =
    Record(RtcRepairDefaults.Year, RtcRepairDefaults.Month, RtcRepairDefaults.Day, 0, 0, 0,
           EFI_UNSPECIFIED_TIMEZONE);
inline constexpr EFI_TIME TimeOfDayAlone =
    Record(RTC_MIN_YEAR, 1, 1, RtcRepairDefaults.Hour, RtcRepairDefaults.Minute,
           RtcRepairDefaults.Second, EFI_UNSPECIFIED_TIMEZONE);
inline constexpr EFI_TIME TimeZoneAlone =
    Record(RTC_MIN_YEAR, 1, 1, 0, 0, 0, RtcRepairDefaults.TimeZone);
} // namespace repair_defaults

void CheckRtcAtLoad();

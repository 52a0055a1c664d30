// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the tests expect of the board being built, worked out from its settings rather than
// written down, so that every board is tested as itself.
#pragma once

#include <chrono>

#include "board/board_settings.h"
#include "tests/support/calendar_time.h"

namespace test_support {

// The clock after a repair, as the simulated clock reads it: the board's date at a kept time of
// day; a kept date at the board's time of day; the board's date and time.
inline std::chrono::sys_seconds RepairedDate(int Hour, int Minute, int Second) {
  return At(BOARD_RTC_REPAIR_YEAR, BOARD_RTC_REPAIR_MONTH, BOARD_RTC_REPAIR_DAY, Hour, Minute,
            Second);
}
inline std::chrono::sys_seconds RepairedTimeOfDay(int Year, unsigned Month, unsigned Day) {
  return At(Year, Month, Day, BOARD_RTC_REPAIR_HOUR, BOARD_RTC_REPAIR_MINUTE,
            BOARD_RTC_REPAIR_SECOND);
}
inline std::chrono::sys_seconds RepairDefaults() {
  return RepairedDate(BOARD_RTC_REPAIR_HOUR, BOARD_RTC_REPAIR_MINUTE, BOARD_RTC_REPAIR_SECOND);
}

} // namespace test_support

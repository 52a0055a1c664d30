// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "rtc/time_validation.h"

namespace {

constexpr UINT8 DAYS_PER_WEEK = 7;

} // namespace

UINT8 RtcDayOfWeek(const EFI_TIME* Time) {
  using time_validation::MONTHS_PER_YEAR;
  // The Gregorian rule with the year starting in March, so that the leap day comes last:
  // January and February count as months 11 and 12 of the year before, March as month 1.
  const UINT32 BeforeMarch = (14 - Time->Month) / MONTHS_PER_YEAR;
  const UINT32 Year = Time->Year - BeforeMarch;
  const UINT32 Month = Time->Month + MONTHS_PER_YEAR * BeforeMarch - 2;
  const UINT32 SundayBased =
      (Time->Day + Year + Year / 4 - Year / 100 + Year / 400 + (31 * Month) / 12) % DAYS_PER_WEEK;
  return static_cast<UINT8>(SundayBased + 1);
}

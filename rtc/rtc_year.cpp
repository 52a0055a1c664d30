#include "rtc/rtc_year.h"

#include "platform/registers/rtc_registers.h"
#include "rtc/rtc_register_access.h"

namespace {

constexpr UINT8 LAST_YEAR_OF_CENTURY = YEARS_PER_CENTURY - 1;

} // namespace

// The century is read with interrupts in their normal state, after the year. An interrupt or
// SMI taken in between can outlast the update that ends a century, and the year read as 99
// would then meet the new century. Only then, once in a hundred years, does a second look at
// the year tell: when it has moved on, so has the century, and the century read again is the
// one after the year read.
UINT16 RtcYear(UINT8 YearInCentury) {
  UINT8 Century = ReadRtcRegister(RTC_CENTURY);
  if (YearInCentury == LAST_YEAR_OF_CENTURY && ReadRtcRegister(RTC_YEAR) != LAST_YEAR_OF_CENTURY) {
    Century = static_cast<UINT8>((ReadRtcRegister(RTC_CENTURY) + LAST_YEAR_OF_CENTURY) %
                                 YEARS_PER_CENTURY);
  }
  return static_cast<UINT16>(Century * YEARS_PER_CENTURY + YearInCentury);
}

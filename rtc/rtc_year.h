// The year as the clock holds it: the year within the century in register 0x09, the century
// in register 0x32.
#pragma once

#include "platform/uefi/uefi_base.h"

inline constexpr UINT8 YEARS_PER_CENTURY = 100;

// The full year of a year within the century that was just read, the century read after it.
UINT16 RtcYear(UINT8 YearInCentury);

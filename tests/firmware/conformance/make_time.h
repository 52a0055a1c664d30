// SPDX-License-Identifier: BSD-2-Clause-Patent
// Time records for the cases, zone and daylight optional.
#pragma once

#include "platform/uefi/uefi_time.h"

constexpr EFI_TIME MakeTime(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute,
                            UINT8 Second, INT16 TimeZone = 0, UINT8 Daylight = 0) {
  return {Year, Month, Day, Hour, Minute, Second, 0, 0, TimeZone, Daylight, 0};
}

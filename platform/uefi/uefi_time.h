// SPDX-License-Identifier: BSD-2-Clause-Patent
// The time record and clock capabilities of the time services.
#pragma once

#include "uefi_base.h"

struct EFI_TIME {
  UINT16 Year;  // 1900 - 9999
  UINT8 Month;  // 1 - 12
  UINT8 Day;    // 1 - 31
  UINT8 Hour;   // 0 - 23
  UINT8 Minute; // 0 - 59
  UINT8 Second; // 0 - 59
  UINT8 Pad1;
  UINT32 Nanosecond; // 0 - 999,999,999
  INT16 TimeZone;    // minutes from UTC, -1440 to 1440, or EFI_UNSPECIFIED_TIMEZONE
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16);
static_assert(offsetof(EFI_TIME, Pad1) == 7);
static_assert(offsetof(EFI_TIME, Nanosecond) == 8);
static_assert(offsetof(EFI_TIME, TimeZone) == 12);
static_assert(offsetof(EFI_TIME, Daylight) == 14);

inline constexpr INT16 EFI_UNSPECIFIED_TIMEZONE = 0x07FF;

// Bits of EFI_TIME.Daylight.
inline constexpr UINT8 EFI_TIME_ADJUST_DAYLIGHT = 0x01;
inline constexpr UINT8 EFI_TIME_IN_DAYLIGHT = 0x02;

struct EFI_TIME_CAPABILITIES {
  UINT32 Resolution; // counts per second
  UINT32 Accuracy;   // parts per million, times 1,000,000
  BOOLEAN SetsToZero;
};
static_assert(sizeof(EFI_TIME_CAPABILITIES) == 12);
static_assert(offsetof(EFI_TIME_CAPABILITIES, SetsToZero) == 8);

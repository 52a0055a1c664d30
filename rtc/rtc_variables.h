// SPDX-License-Identifier: BSD-2-Clause-Patent
// The clock's two UEFI variables: "EfiTime" keeps the time zone and daylight flags that the
// clock registers cannot hold, "RTCALARM" the alarm's year, day, time zone and daylight flags.
// Both are non-volatile and reachable at boot time and at run time.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

inline constexpr EFI_GUID RtcVariableGuid = {
    0x9D0DA369, 0x540B, 0x46F8, {0x85, 0xA0, 0x2B, 0x5F, 0x2C, 0x30, 0x1E, 0x15}};

inline constexpr UINT32 RTC_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

inline constexpr CHAR16 EfiTimeVariableName[] = u"EfiTime";
inline constexpr CHAR16 RtcAlarmVariableName[] = u"RTCALARM";

// "EfiTime": the fields of EFI_TIME that the clock registers do not hold.
struct __attribute__((packed)) TimeZoneRecord {
  INT16 TimeZone;
  UINT8 Daylight;
};
static_assert(sizeof(TimeZoneRecord) == 3);

// "RTCALARM", in the layout of EFI_TIME. Only Year, Day, TimeZone and Daylight carry anything;
// every other byte is stored as 0.
struct __attribute__((packed)) RtcAlarmRecord {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(RtcAlarmRecord) == 16);

// GetVariable of a clock variable, asking for exactly Size bytes. Succeeds only when the
// variable holds exactly that many; Data may be partly overwritten on failure, so callers read
// into a buffer of their own.
EFI_STATUS ReadRtcVariable(const CHAR16* Name, void* Data, UINTN Size);

// SetVariable of a clock variable with the clock's attributes.
EFI_STATUS WriteRtcVariable(const CHAR16* Name, const void* Data, UINTN Size);

// WriteRtcVariable, and when that fails because the variable was left with other attributes
// (which no write with the clock's attributes can replace), the variable is deleted and
// written again. Returns the status of the last write.
EFI_STATUS RewriteRtcVariable(const CHAR16* Name, const void* Data, UINTN Size);

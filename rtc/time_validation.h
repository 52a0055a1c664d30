// Which time records the clock accepts, and the day of the week a date falls on.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"

// The years the clock accepts: 1998 to 9999.
inline constexpr UINT16 RTC_MIN_YEAR = 1998;
inline constexpr UINT16 RTC_MAX_YEAR = 9999;

// The time zones a record may carry, in minutes from UTC, besides EFI_UNSPECIFIED_TIMEZONE.
inline constexpr INT16 RTC_MIN_TIMEZONE = -1440;
inline constexpr INT16 RTC_MAX_TIMEZONE = 1440;

inline constexpr UINT32 RTC_MAX_NANOSECOND = 999999999;

// TRUE when every field of Time (not null) is within its range and the day exists in its
// month. Daylight and the pad bytes are not looked at.
BOOLEAN IsTimeValid(const EFI_TIME* Time);

// The day of the week of a date that IsTimeValid accepts, as the clock's day-of-week register
// counts it: 1 = Sunday to 7 = Saturday.
UINT8 RtcDayOfWeek(const EFI_TIME* Time);

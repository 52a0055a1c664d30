// SPDX-License-Identifier: BSD-2-Clause-Patent
// The GetTime and SetTime runtime services over the CMOS clock. The clock holds the date and
// the time of day; the time zone and daylight flags live in the variable "EfiTime" and, once
// read, in TimeZoneCache, so that GetTime needs no variable service after the first call.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"
#include "rtc/rtc_variables.h"

// What the driver knows "EfiTime" to hold; valid while TimeZoneCacheLoaded is TRUE.
extern TimeZoneRecord TimeZoneCache;
extern BOOLEAN TimeZoneCacheLoaded;

// What GetTime reports when "EfiTime" cannot be read.
inline constexpr TimeZoneRecord TimeZoneDefaults = {EFI_UNSPECIFIED_TIMEZONE, 0};

EFI_STATUS EFIAPI GetTime(EFI_TIME* Time, EFI_TIME_CAPABILITIES* Capabilities);
EFI_STATUS EFIAPI SetTime(const EFI_TIME* Time);

// The clock check at load: before the time services are published, make sure the clock holds
// a usable date and time, and repair it with as little change as possible when it does not or
// when the platform asks for it.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"

// Members answer TRUE when the clock must be re-initialised; the first TRUE ends the list.
using CMOS_HEALTH_HOOK = BOOLEAN (*)();
extern const CMOS_HEALTH_HOOK CmosHealthHookList[];

// TRUE when the platform has left its force-repair mark in the second CMOS bank. The driver
// never writes that byte.
BOOLEAN CmosMarkerHook();

// What a repair puts in place of an invalid date; of the time of day beside a valid date, and
// beside an invalid one when the time of day is invalid too; and always of the time zone,
// daylight flags and nanoseconds.
inline constexpr EFI_TIME RtcRepairDefaults = {2022, 1, 1, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE,
                                               0,    0};

void CheckRtcAtLoad();

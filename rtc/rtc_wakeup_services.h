// SPDX-License-Identifier: BSD-2-Clause-Patent
// The GetWakeupTime and SetWakeupTime runtime services over the CMOS clock's alarm. The alarm
// registers hold the time of day and the day of the month; the variable "RTCALARM" adds the
// alarm's year, time zone and daylight flags, and keeps its day too, which GetWakeupTime
// reports in place of the register's whenever the variable can be read.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"
#include "rtc/rtc_variables.h"

// The last year an alarm may be set for.
inline constexpr UINT16 RTC_ALARM_MAX_YEAR = 2099;

// "RTCALARM" as GetWakeupTime creates it when it is missing.
inline constexpr RtcAlarmRecord RtcAlarmDefaults = {2022, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};

EFI_STATUS EFIAPI GetWakeupTime(BOOLEAN* Enabled, BOOLEAN* Pending, EFI_TIME* Time);
EFI_STATUS EFIAPI SetWakeupTime(BOOLEAN Enable, const EFI_TIME* Time);

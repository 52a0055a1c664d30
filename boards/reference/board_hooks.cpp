// SPDX-License-Identifier: BSD-2-Clause-Patent
// The reference board's hook lists: the driver's own hooks, and none of the board's.
#include "reset/reset_hooks.h"
#include "rtc/rtc_hooks.h"

// The capsule test comes first: with a capsule pending, a warm reset ends there, before the
// POST code of a plain warm reset is shown.
const RESET_HOOK ResetHookList[] = {CapsulePendingHook, ResetPostCodeHook, nullptr};

const PRE_SLEEP_HOOK PreSleepHookList[] = {PreSleepHook, nullptr};

const RTC_INIT_HOOK RtcInitHookList[] = {nullptr};

const CMOS_HEALTH_HOOK CmosHealthHookList[] = {CmosMarkerHook, nullptr};

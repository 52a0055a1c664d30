// SPDX-License-Identifier: BSD-2-Clause-Patent
// The S3 sleep preparation for a pending capsule update: caches off, the clock's alarm a few
// seconds ahead to wake the platform again, and the sleep type set for the firmware to enter.
// A warm reset with a capsule pending at the first reset hook does not come here: that hook
// powers the platform off. The preparation runs for a platform-specific reset that falls back
// to warm with a capsule pending, and for a warm reset whose capsule became pending only after
// the hook looked; ResetSystem then returns to its caller.
#pragma once

#include "platform/uefi/uefi_base.h"

// Writes the caches back, turns them off and drops what they still hold.
void DisableCaches();

// Leaves the platform ready for S3 with the wake alarm armed; SLP_EN is left to whoever puts
// the platform to sleep. The caches stay off.
void PrepareCapsuleSleep();

// The S3 sleep that a warm reset becomes while a capsule update is pending: caches off, the
// clock's alarm a few seconds ahead to wake the platform again, and the sleep type set for
// the firmware to enter.
#pragma once

#include "platform/uefi/uefi_base.h"

// Writes the caches back, turns them off and drops what they still hold.
void DisableCaches();

// Leaves the platform ready for S3 with the wake alarm armed; SLP_EN is left to whoever puts
// the platform to sleep. The caches stay off.
void PrepareCapsuleSleep();

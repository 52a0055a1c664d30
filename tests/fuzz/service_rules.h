// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the driver's services may answer, written apart from the driver so that the fuzzer
// checks the driver against it: the statuses each service may return, and which time records
// SetTime must accept.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// GetTime, SetTime, GetWakeupTime and SetWakeupTime return EFI_SUCCESS, EFI_INVALID_PARAMETER
// or EFI_DEVICE_ERROR; SetTime's EFI_DEVICE_ERROR says the clock was written but its zone
// could not be stored. WaitForTick returns EFI_SUCCESS only.
bool StatusAllowed(CallKind Kind, EFI_STATUS Status);

// A calendar date from 1998 to 9999, a time of day, nanoseconds below 10^9 and a zone from
// -1440 to 1440 minutes or unspecified: the records the clock holds.
bool ValidClockRecord(const EFI_TIME& Time);

// Whether ResetSystem may return to its caller: for a type above 3, and for a warm reset (or
// a platform-specific one that falls back to warm) when it prepared the capsule sleep instead.
bool ResetMayReturn(const Call& Reset, bool CapsuleSleepPrepared);

} // namespace fuzz

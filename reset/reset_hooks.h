// SPDX-License-Identifier: BSD-2-Clause-Patent
// What a board's hook source sees of the reset service: the two lists it defines, the types of
// their members, and the driver's own hooks it may name in them.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

// Runs on every ResetSystem call, before the reset sequence, with ResetSystem's arguments as
// received. Results are ignored; a hook may end the call by not returning.
using RESET_HOOK = EFI_STATUS (*)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                                  const void* ResetData);

// Defined by the board: null-terminated, called in order.
extern const RESET_HOOK ResetHookList[];

// Runs last in the capsule sleep preparation. Takes no arguments; the result is ignored.
using PRE_SLEEP_HOOK = EFI_STATUS (*)();

// Defined by the board: null-terminated, called in order.
extern const PRE_SLEEP_HOOK PreSleepHookList[];

// With a capsule pending a warm reset ends here in sleep type 5; a shutdown takes the capsule
// course; otherwise it returns what CapsuleResetDispatch returns. Belongs first in
// ResetHookList, before anything a plain reset would show.
EFI_STATUS CapsulePendingHook(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                              const void* ResetData);

// Shows the requested reset type on the POST code display.
EFI_STATUS ResetPostCodeHook(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                             const void* ResetData);

// Marks the capsule sleep in the second CMOS bank, then asks the platform's sleep protocol
// to prepare; without the SMM services table that step reports EFI_UNSUPPORTED.
EFI_STATUS PreSleepHook();

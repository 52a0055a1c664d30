// SPDX-License-Identifier: BSD-2-Clause-Patent
// The firmware's service tables, as every part of the driver reaches them.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_boot_services.h"
#include "platform/uefi/uefi_runtime_services.h"

// Captured from the system table at entry. BootServices serves the entry and, while
// AfterExitBootServices is FALSE, ResetSystem; RuntimeServices is converted at the switch to
// virtual addresses.
extern EFI_BOOT_SERVICES* BootServices;
extern EFI_RUNTIME_SERVICES* RuntimeServices;

// 1 from ExitBootServices on (or from the point in the entry where one of its boot-time events
// could not be created); never cleared. While it is 1, ResetSystem calls no boot service; an
// entry that set it still finishes its own calls.
extern BOOLEAN AfterExitBootServices;

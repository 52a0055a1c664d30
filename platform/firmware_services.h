// The firmware's service tables, as every part of the driver reaches them.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_boot_services.h"
#include "platform/uefi/uefi_runtime_services.h"

// Captured from the system table at entry. BootServices is used only while
// AfterExitBootServices is 0; RuntimeServices is converted at the switch to virtual addresses.
extern EFI_BOOT_SERVICES* BootServices;
extern EFI_RUNTIME_SERVICES* RuntimeServices;

// 1 from ExitBootServices on (or from the entry on, when its boot-time events could not be
// created); never cleared. While it is 1, nothing calls a boot service.
extern UINT8 AfterExitBootServices;

// Driver-wide state that several subsystems share. The chipset window's address,
// ChipsetMmioBase, lives with the window access in platform/chipset_io.h.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_boot_services.h"
#include "platform/uefi/uefi_runtime_services.h"

// Captured from the system table at entry. BootServices is used only while
// AfterExitBootServices is 0; RuntimeServices is converted at the switch to virtual addresses.
extern EFI_BOOT_SERVICES* BootServices;
extern EFI_RUNTIME_SERVICES* RuntimeServices;

// 1 from ExitBootServices on (or from the entry on, when its boot-time events could not be
// created); never cleared. While it is 1, ResetSystem calls no boot service.
extern UINT8 AfterExitBootServices;

// Member of the reset-system event group; signalled and closed by the first ResetSystem call
// before ExitBootServices.
extern EFI_EVENT ResetSystemEvent;

// When TRUE, a cold reset asks the reset control for a full reset (power cycled).
extern BOOLEAN FullResetEnabled;

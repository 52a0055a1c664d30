/*
 * Defines the driver's shared state, null or zero until the entry fills it.
 */
#include "driver_state.h"

EFI_BOOT_SERVICES* BootServices = nullptr;
EFI_RUNTIME_SERVICES* RuntimeServices = nullptr;
UINT8 AfterExitBootServices = 0;
EFI_EVENT ResetSystemEvent = nullptr;
BOOLEAN FullResetEnabled = FALSE;

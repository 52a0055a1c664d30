// What ResetSystem does before ExitBootServices so that the firmware's reset-system group
// members hear of the reset while they still can act on it.
#pragma once

#include "platform/uefi/uefi_base.h"

// Member of the reset-system event group, created by the entry; signalled and closed by the
// first ResetSystem call before ExitBootServices.
extern EFI_EVENT ResetSystemEvent;

// Signals the reset-system group on the first call and closes the driver's member event;
// outside SMM, dips the TPL to TPL_APPLICATION so that the queued notifications run, leaving
// the caller's TPL as it was. Boot time only: it calls boot services.
void NotifyResetSystemGroup();

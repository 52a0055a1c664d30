// SPDX-License-Identifier: BSD-2-Clause-Patent
// The reset-system event group: how the firmware's group members hear of a reset from
// ResetSystem before ExitBootServices. Each step calls boot services.
#pragma once

#include "platform/uefi/uefi_base.h"

// Member of the reset-system event group, created by the entry; signalled and closed by the
// first ResetSystem call before ExitBootServices.
extern EFI_EVENT ResetSystemEvent;

// Queues the group members' notifications, while the driver holds its member event.
void SignalResetSystemGroup();

// TRUE only when the SMM Base2 protocol says so; any failure to find out counts as outside.
BOOLEAN RunningInSmm();

// Dips the TPL to TPL_APPLICATION so that the queued notifications run, leaving the caller's
// TPL as it was. Not in SMM, where the TPL services must not be used.
void LetQueuedNotificationsRun();

// Closes the driver's member event, so that the group is told once.
void CloseResetSystemEvent();

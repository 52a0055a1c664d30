// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Reset Notification protocol's registry: the functions the platform's drivers register to
// run when ResetSystem is called before ExitBootServices. Nothing is allocated: the functions
// live in a table of the board's capacity in the image's data. After ExitBootServices the
// table is never read, since the functions lie in boot-time memory the OS has taken back.
#pragma once

#include "platform/uefi/reset_notification_protocol.h"

// The protocol's instance, which the entry installs on a handle of its own.
extern EFI_RESET_NOTIFICATION_PROTOCOL ResetNotificationProtocol;

// EFI_INVALID_PARAMETER for a null function, EFI_ALREADY_STARTED for one registered already,
// EFI_OUT_OF_RESOURCES when the table is full, else EFI_SUCCESS.
EFI_STATUS EFIAPI RegisterResetNotify(EFI_RESET_NOTIFICATION_PROTOCOL* This,
                                      EFI_RESET_SYSTEM ResetFunction);

// EFI_INVALID_PARAMETER for a null function or one not registered, else EFI_SUCCESS.
EFI_STATUS EFIAPI UnregisterResetNotify(EFI_RESET_NOTIFICATION_PROTOCOL* This,
                                        EFI_RESET_SYSTEM ResetFunction);

// Calls each registered function once, in the order they were registered, with ResetSystem's
// arguments as it received them. A function registered while they run waits for the next
// ResetSystem; one unregistered before its turn is not called. A ResetSystem called from one
// of them calls none again: this walk goes on when it returns. Boot time only, outside SMM.
void RunResetNotifications(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                           const void* ResetData);

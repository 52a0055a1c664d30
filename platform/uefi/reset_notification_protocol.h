// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Reset Notification protocol: drivers that must act before the platform resets (a TPM's
// shutdown, a disk's cache flush) register a function of ResetSystem's shape with it, and
// ResetSystem calls each of them before it resets, while boot services are still up.
#pragma once

#include "uefi_base.h"
#include "uefi_runtime_services.h"

inline constexpr EFI_GUID EFI_RESET_NOTIFICATION_PROTOCOL_GUID = {
    0x9DA34AE0, 0xEAF9, 0x4BBF, {0x8E, 0xC3, 0xFD, 0x60, 0x22, 0x6C, 0x44, 0xBE}};

struct EFI_RESET_NOTIFICATION_PROTOCOL;

using EFI_REGISTER_RESET_NOTIFY = EFI_STATUS(EFIAPI*)(EFI_RESET_NOTIFICATION_PROTOCOL* This,
                                                      EFI_RESET_SYSTEM ResetFunction);
using EFI_UNREGISTER_RESET_NOTIFY = EFI_STATUS(EFIAPI*)(EFI_RESET_NOTIFICATION_PROTOCOL* This,
                                                        EFI_RESET_SYSTEM ResetFunction);

struct EFI_RESET_NOTIFICATION_PROTOCOL {
  EFI_REGISTER_RESET_NOTIFY RegisterResetNotify;
  EFI_UNREGISTER_RESET_NOTIFY UnregisterResetNotify;
};
static_assert(offsetof(EFI_RESET_NOTIFICATION_PROTOCOL, UnregisterResetNotify) == 8);
static_assert(sizeof(EFI_RESET_NOTIFICATION_PROTOCOL) == 16);

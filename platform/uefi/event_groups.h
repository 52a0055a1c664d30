// SPDX-License-Identifier: BSD-2-Clause-Patent
// Event groups that UEFI defines, as CreateEventEx names them.
#pragma once

#include "uefi_base.h"

// Signalled by ExitBootServices; every EVT_SIGNAL_EXIT_BOOT_SERVICES event is a member.
inline constexpr EFI_GUID EFI_EVENT_GROUP_EXIT_BOOT_SERVICES = {
    0x27ABF055, 0xB1B8, 0x4C26, {0x80, 0x48, 0x74, 0x8F, 0x37, 0xBA, 0xA2, 0xDF}};

// Signalled by SetVirtualAddressMap; every EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE event is a member.
inline constexpr EFI_GUID EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE = {
    0x13FA7698, 0xC831, 0x49C7, {0x87, 0xEA, 0x8F, 0x43, 0xFC, 0xC2, 0x51, 0x96}};

// Signalled by ResetSystem before it resets the platform.
inline constexpr EFI_GUID EFI_EVENT_GROUP_RESET_SYSTEM = {
    0x62DA6A56, 0x13FB, 0x485A, {0xA8, 0xDA, 0xA3, 0xDD, 0x79, 0x12, 0xCB, 0x6B}};

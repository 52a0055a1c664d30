// SPDX-License-Identifier: BSD-2-Clause-Patent
// The PCI enumeration complete protocol: the PCI bus driver installs it, with a NULL
// interface, once every device has its resources.
#pragma once

#include "uefi_base.h"

inline constexpr EFI_GUID EFI_PCI_ENUMERATION_COMPLETE_GUID = {
    0x30CFE3E7, 0x3DE1, 0x4586, {0xBE, 0x20, 0xDE, 0xAB, 0xA1, 0xB3, 0xB7, 0x93}};

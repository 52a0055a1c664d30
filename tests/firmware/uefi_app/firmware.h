// SPDX-License-Identifier: BSD-2-Clause-Patent
// The firmware's tables as the image received them, and small helpers over them.
#pragma once

#include "platform/uefi/uefi_system_table.h"

extern EFI_HANDLE ApplicationImage;
extern EFI_SYSTEM_TABLE* SystemTable;
extern EFI_BOOT_SERVICES* BootServices;
extern EFI_RUNTIME_SERVICES* RuntimeServices;

// Keeps the image's handle and the firmware's tables, as the image's entry point got them.
void UseFirmware(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table);

// The system table's configuration table entry of that vendor, or NULL.
void* FindConfigurationTable(const EFI_GUID& Vendor);

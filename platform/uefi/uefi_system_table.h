// SPDX-License-Identifier: BSD-2-Clause-Patent
// The system table handed to every image's entry point.
#pragma once

#include "uefi_base.h"
#include "uefi_boot_services.h"
#include "uefi_runtime_services.h"
#include "uefi_table_header.h"

// Lays out the table through which an image reaches the console, both service tables and the
// configuration tables. The firmware fills it, so member order and sizes are a binary contract,
// which the assertions pin for 64-bit pointers.
inline constexpr UINT64 EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249ull; // "IBI SYST"

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL;
struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24);

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16* FirmwareVendor;
  // Four bytes of padding follow: this field ends at 0x24 and the next handle starts at 0x28.
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  // Unusable once ExitBootServices has succeeded; RuntimeServices outlives it.
  EFI_BOOT_SERVICES* BootServices;
  UINTN NumberOfTableEntries;
  // An array of NumberOfTableEntries entries, told apart by VendorGuid.
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};

static_assert(offsetof(EFI_SYSTEM_TABLE, FirmwareVendor) == 0x18);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 0x40);
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 0x58);
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 0x60);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 0x70);
static_assert(sizeof(EFI_SYSTEM_TABLE) == 0x78);

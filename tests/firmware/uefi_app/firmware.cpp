// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/uefi_app/firmware.h"

#include "tests/firmware/uefi_app/bytes.h"

EFI_HANDLE ApplicationImage;
EFI_SYSTEM_TABLE* SystemTable;
EFI_BOOT_SERVICES* BootServices;
EFI_RUNTIME_SERVICES* RuntimeServices;

void UseFirmware(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table) {
  ApplicationImage = ImageHandle;
  SystemTable = Table;
  BootServices = Table->BootServices;
  RuntimeServices = Table->RuntimeServices;
}

void* FindConfigurationTable(const EFI_GUID& Vendor) {
  for (UINTN I = 0; I < SystemTable->NumberOfTableEntries; ++I) {
    const EFI_CONFIGURATION_TABLE& Entry = SystemTable->ConfigurationTable[I];
    if (SameGuid(Entry.VendorGuid, Vendor)) {
      return Entry.VendorTable;
    }
  }
  return nullptr;
}

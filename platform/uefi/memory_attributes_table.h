// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Memory Attributes Table, a configuration table: the firmware's description of the
// runtime memory the operating system maps, page range by page range, with the permissions
// the OS gives each range once it runs the runtime services in virtual mode.
#pragma once

#include "uefi_base.h"
#include "uefi_boot_services.h"

inline constexpr EFI_GUID EFI_MEMORY_ATTRIBUTES_TABLE_GUID = {
    0xDCFA911D, 0x26EB, 0x469F, {0xA2, 0x20, 0x38, 0xB7, 0xDC, 0x46, 0x12, 0x20}};

// The header; NumberOfEntries memory descriptors follow it, DescriptorSize bytes apart (a
// descriptor may be larger than EFI_MEMORY_DESCRIPTOR). Each entry's Attribute is
// EFI_MEMORY_RUNTIME with EFI_MEMORY_RO and EFI_MEMORY_XP as they apply.
struct EFI_MEMORY_ATTRIBUTES_TABLE {
  UINT32 Version;
  UINT32 NumberOfEntries;
  UINT32 DescriptorSize;
  UINT32 Flags; // reserved in version 1
};
static_assert(offsetof(EFI_MEMORY_ATTRIBUTES_TABLE, DescriptorSize) == 8);
static_assert(sizeof(EFI_MEMORY_ATTRIBUTES_TABLE) == 16);

inline EFI_MEMORY_DESCRIPTOR* AttributesEntry(EFI_MEMORY_ATTRIBUTES_TABLE* Table, UINTN Index) {
  return MemoryDescriptorAt(Table + 1, Table->DescriptorSize, Index);
}
inline const EFI_MEMORY_DESCRIPTOR* AttributesEntry(const EFI_MEMORY_ATTRIBUTES_TABLE* Table,
                                                    UINTN Index) {
  return MemoryDescriptorAt(Table + 1, Table->DescriptorSize, Index);
}

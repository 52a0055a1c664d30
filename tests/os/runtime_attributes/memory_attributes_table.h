// The Memory Attributes Table: the firmware's description of the
// runtime memory the operating system maps, page range by page range, with the permissions
// the OS gives each range once it runs the runtime services in virtual mode.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_boot_services.h"

inline constexpr EFI_GUID EFI_MEMORY_ATTRIBUTES_TABLE_GUID = {
    0xDCFA911D, 0x26EB, 0x469F, {0xA2, 0x20, 0x38, 0xB7, 0xDC, 0x46, 0x12, 0x20}};

// The permission bits a table entry may carry besides EFI_MEMORY_RUNTIME.
inline constexpr UINT64 EFI_MEMORY_XP = 0x0000000000004000ull; // not executable
inline constexpr UINT64 EFI_MEMORY_RO = 0x0000000000020000ull; // not writable

inline constexpr UINT64 EFI_PAGE_SIZE = 4096;

// The header; NumberOfEntries memory descriptors follow it, DescriptorSize bytes apart
// (a descriptor may be larger than EFI_MEMORY_DESCRIPTOR).
struct EFI_MEMORY_ATTRIBUTES_TABLE {
  UINT32 Version;
  UINT32 NumberOfEntries;
  UINT32 DescriptorSize;
  UINT32 Flags; // reserved in version 1
};
static_assert(sizeof(EFI_MEMORY_ATTRIBUTES_TABLE) == 16);

inline EFI_MEMORY_DESCRIPTOR* AttributesEntry(EFI_MEMORY_ATTRIBUTES_TABLE* Table, UINTN Index) {
  return reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(reinterpret_cast<UINT8*>(Table + 1) +
                                                  Index * Table->DescriptorSize);
}

inline const EFI_MEMORY_DESCRIPTOR* AttributesEntry(const EFI_MEMORY_ATTRIBUTES_TABLE* Table,
                                                    UINTN Index) {
  return AttributesEntry(const_cast<EFI_MEMORY_ATTRIBUTES_TABLE*>(Table), Index);
}

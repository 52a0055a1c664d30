// The entries of a Memory Attributes Table, which lie DescriptorSize bytes apart after its
// header (a descriptor may be larger than EFI_MEMORY_DESCRIPTOR).
#pragma once

#include "platform/uefi/memory_attributes_table.h"

inline EFI_MEMORY_DESCRIPTOR* AttributesEntry(EFI_MEMORY_ATTRIBUTES_TABLE* Table, UINTN Index) {
  return reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(reinterpret_cast<UINT8*>(Table + 1) +
                                                  Index * Table->DescriptorSize);
}

inline const EFI_MEMORY_DESCRIPTOR* AttributesEntry(const EFI_MEMORY_ATTRIBUTES_TABLE* Table,
                                                    UINTN Index) {
  return AttributesEntry(const_cast<EFI_MEMORY_ATTRIBUTES_TABLE*>(Table), Index);
}

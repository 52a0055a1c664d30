// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/os/runtime_attributes/table_split.h"

namespace {

UINT64 EndOf(const EFI_MEMORY_DESCRIPTOR& Entry) {
  return Entry.PhysicalStart + Entry.NumberOfPages * EFI_PAGE_SIZE;
}

struct TableWriter {
  EFI_MEMORY_ATTRIBUTES_TABLE* Out;
  UINT32 DescriptorSize;

  // Descriptors may be longer than the members we know; copies keep the rest as it was.
  EFI_MEMORY_DESCRIPTOR* Append(const EFI_MEMORY_DESCRIPTOR* Entry) {
    EFI_MEMORY_DESCRIPTOR* Copy = AttributesEntry(Out, Out->NumberOfEntries++);
    __builtin_memcpy(Copy, Entry, DescriptorSize);
    return Copy;
  }

  // A range cut from Holder; the OS takes virtual addresses from the memory map, not from
  // this table, so none is given.
  void AppendPiece(const EFI_MEMORY_DESCRIPTOR* Holder, UINT64 From, UINT64 To, UINT64 Attribute) {
    if (From == To) {
      return;
    }
    EFI_MEMORY_DESCRIPTOR* Piece = Append(Holder);
    Piece->PhysicalStart = From;
    Piece->VirtualStart = 0;
    Piece->NumberOfPages = (To - From) / EFI_PAGE_SIZE;
    Piece->Attribute = Attribute;
  }
};

} // namespace

UINTN SplitTableSize(const EFI_MEMORY_ATTRIBUTES_TABLE* Table, UINTN Count) {
  // The holder gives way to at most Count regions and two parts of itself.
  return sizeof(*Table) + (Table->NumberOfEntries + Count + 1) * Table->DescriptorSize;
}

EFI_STATUS SplitTableForImage(const EFI_MEMORY_ATTRIBUTES_TABLE* Table, const ImageRegion* Regions,
                              UINTN Count, EFI_MEMORY_ATTRIBUTES_TABLE* Out) {
  if (Count == 0) {
    return EFI_NOT_FOUND;
  }
  const UINT64 Start = Regions[0].Start;
  const UINT64 End = Regions[Count - 1].Start + Regions[Count - 1].Pages * EFI_PAGE_SIZE;
  UINTN Holder = 0;
  while (Holder < Table->NumberOfEntries) {
    const EFI_MEMORY_DESCRIPTOR* Entry = AttributesEntry(Table, Holder);
    if (Entry->Type == EfiRuntimeServicesCode && Entry->PhysicalStart <= Start &&
        End <= EndOf(*Entry)) {
      break;
    }
    ++Holder;
  }
  if (Holder == Table->NumberOfEntries) {
    return EFI_NOT_FOUND;
  }

  *Out = *Table;
  Out->NumberOfEntries = 0;
  TableWriter Writer = {Out, Table->DescriptorSize};
  for (UINTN I = 0; I < Table->NumberOfEntries; ++I) {
    const EFI_MEMORY_DESCRIPTOR* Entry = AttributesEntry(Table, I);
    if (I != Holder) {
      Writer.Append(Entry);
      continue;
    }
    Writer.AppendPiece(Entry, Entry->PhysicalStart, Start, Entry->Attribute);
    for (UINTN R = 0; R < Count; ++R) {
      Writer.AppendPiece(Entry, Regions[R].Start,
                         Regions[R].Start + Regions[R].Pages * EFI_PAGE_SIZE, Regions[R].Attribute);
    }
    Writer.AppendPiece(Entry, End, EndOf(*Entry), Entry->Attribute);
  }
  return EFI_SUCCESS;
}

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/os/runtime_attributes/image_regions.h"

#include "platform/uefi/uefi_boot_services.h"
#include "tests/os/runtime_attributes/pe_image.h"

namespace {

constexpr UINT64 OutsideSectionsAttribute = EFI_MEMORY_RUNTIME | EFI_MEMORY_RO | EFI_MEMORY_XP;

constexpr UINT64 PagesFor(UINT64 Bytes) {
  return (Bytes + EFI_PAGE_SIZE - 1) / EFI_PAGE_SIZE;
}

// The headers' fields lie at offsets the image itself gives, with no alignment promised.
template <typename T> bool ReadAt(const UINT8* Bytes, UINT64 Size, UINT64 Offset, T& Value) {
  // The order matters: once Offset is known not to exceed Size, the subtraction cannot wrap. An
  // offset of 0x5FFE in 0x6000 bytes leaves 2, too few for a 4-byte signature.
  if (Offset > Size || Size - Offset < sizeof(T)) {
    return false;
  }
  __builtin_memcpy(&Value, Bytes + Offset, sizeof(T));
  return true;
}

UINT64 SectionAttribute(UINT32 Characteristics) {
  UINT64 Attribute = EFI_MEMORY_RUNTIME;
  if ((Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0) {
    Attribute |= EFI_MEMORY_XP;
  }
  if ((Characteristics & IMAGE_SCN_MEM_WRITE) == 0) {
    Attribute |= EFI_MEMORY_RO;
  }
  return Attribute;
}

struct RegionList {
  ImageRegion* Regions;
  UINTN Capacity;
  UINT64 Base;
  UINTN Count = 0;

  // Offsets from the image base, page aligned; an empty range adds nothing.
  bool Add(UINT64 From, UINT64 To, UINT64 Attribute) {
    // Adjacent sections leave no gap between them, and such an empty range must not use up
    // Capacity.
    if (From == To) {
      return true;
    }
    if (Count == Capacity) {
      return false;
    }
    Regions[Count++] = {Base + From, (To - From) / EFI_PAGE_SIZE, Attribute};
    return true;
  }
};

} // namespace

UINTN DescribeImageRegions(const UINT8* Bytes, UINT64 Base, UINT64 Size, ImageRegion* Regions,
                           UINTN Capacity) {
  UINT16 DosSignature = 0;
  UINT32 PeOffset = 0;
  UINT32 PeSignature = 0;
  IMAGE_FILE_HEADER File = {};
  UINT16 OptionalMagic = 0;
  if (!ReadAt(Bytes, Size, 0, DosSignature) || DosSignature != IMAGE_DOS_SIGNATURE ||
      !ReadAt(Bytes, Size, IMAGE_DOS_NEW_HEADER_OFFSET, PeOffset) ||
      !ReadAt(Bytes, Size, PeOffset, PeSignature) || PeSignature != IMAGE_NT_SIGNATURE ||
      !ReadAt(Bytes, Size, PeOffset + sizeof(PeSignature), File) ||
      !ReadAt(Bytes, Size, PeOffset + sizeof(PeSignature) + sizeof(File), OptionalMagic) ||
      OptionalMagic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    return 0;
  }

  // The optional header's length comes from the file header, so the section table is found
  // whatever that length is.
  const UINT64 SectionTable =
      UINT64{PeOffset} + sizeof(PeSignature) + sizeof(File) + File.SizeOfOptionalHeader;
  const UINT64 End = PagesFor(Size) * EFI_PAGE_SIZE;
  RegionList List = {Regions, Capacity, Base};
  UINT64 Covered = 0;
  for (UINT16 I = 0; I < File.NumberOfSections; ++I) {
    IMAGE_SECTION_HEADER Section = {};
    if (!ReadAt(Bytes, Size, SectionTable + UINT64{I} * sizeof(Section), Section)) {
      return 0;
    }
    const UINT64 From = Section.VirtualAddress;
    // A size of 0x1A37 at 0x1000 takes two pages and ends at 0x3000.
    const UINT64 To = From + PagesFor(Section.VirtualSize) * EFI_PAGE_SIZE;
    // Sections must ascend in the table. Refusing From below Covered also keeps the subtraction in
    // Add from wrapping.
    if (From % EFI_PAGE_SIZE != 0 || From < Covered || To > End ||
        !List.Add(Covered, From, OutsideSectionsAttribute) ||
        !List.Add(From, To, SectionAttribute(Section.Characteristics))) {
      return 0;
    }
    Covered = To;
  }
  return List.Add(Covered, End, OutsideSectionsAttribute) ? List.Count : 0;
}

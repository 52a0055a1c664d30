// SPDX-License-Identifier: BSD-2-Clause-Patent
// The fields of a loaded PE32+ image's headers that describe its sections, as the PE/COFF
// format lays them out: the MS-DOS stub's pointer to the PE signature, the COFF file header,
// the section table. A loaded image keeps its headers at its base address.
#pragma once

#include "platform/uefi/uefi_base.h"

inline constexpr UINT16 IMAGE_DOS_SIGNATURE = 0x5A4D;      // "MZ" at offset 0
inline constexpr UINTN IMAGE_DOS_NEW_HEADER_OFFSET = 0x3C; // 32-bit offset of the PE signature
inline constexpr UINT32 IMAGE_NT_SIGNATURE = 0x00004550;   // "PE\0\0"
inline constexpr UINT16 IMAGE_NT_OPTIONAL_HDR64_MAGIC = 0x20B;

// Follows the PE signature; the optional header follows it, then the section table.
struct IMAGE_FILE_HEADER {
  UINT16 Machine;
  UINT16 NumberOfSections;
  UINT32 TimeDateStamp;
  UINT32 PointerToSymbolTable;
  UINT32 NumberOfSymbols;
  UINT16 SizeOfOptionalHeader;
  UINT16 Characteristics;
};
static_assert(sizeof(IMAGE_FILE_HEADER) == 20);

struct IMAGE_SECTION_HEADER {
  UINT8 Name[8];
  UINT32 VirtualSize;
  UINT32 VirtualAddress; // relative to the image base
  UINT32 SizeOfRawData;
  UINT32 PointerToRawData;
  UINT32 PointerToRelocations;
  UINT32 PointerToLinenumbers;
  UINT16 NumberOfRelocations;
  UINT16 NumberOfLinenumbers;
  UINT32 Characteristics;
};
static_assert(sizeof(IMAGE_SECTION_HEADER) == 40);
static_assert(offsetof(IMAGE_SECTION_HEADER, Characteristics) == 36);

inline constexpr UINT32 IMAGE_SCN_MEM_EXECUTE = 0x20000000;
inline constexpr UINT32 IMAGE_SCN_MEM_WRITE = 0x80000000;

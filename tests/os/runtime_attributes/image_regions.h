// SPDX-License-Identifier: BSD-2-Clause-Patent
// The page ranges of a loaded runtime image and the permissions its section table asks for.
#pragma once

#include "platform/uefi/uefi_base.h"

struct ImageRegion {
  UINT64 Start; // physical address, page aligned
  UINT64 Pages;
  UINT64 Attribute; // EFI_MEMORY_RUNTIME, with EFI_MEMORY_RO and EFI_MEMORY_XP as they apply
};

// Fills Regions, in ascending order and without gaps, with the ranges that cover the image
// loaded at Base: its pages rounded up from Size, where Bytes points at its first byte. A
// section is executable only if it is marked executable, writable only if marked writable;
// the headers and any space outside the sections are read-only and not executable. Returns
// the number of regions, or 0 when Bytes holds no PE32+ headers, a section does not start on
// a page boundary, the sections overlap or run past the image, or Capacity is too small.
UINTN DescribeImageRegions(const UINT8* Bytes, UINT64 Base, UINT64 Size, ImageRegion* Regions,
                           UINTN Capacity);

// SPDX-License-Identifier: BSD-2-Clause-Patent
// A Memory Attributes Table rewritten so that it describes one image section by section.
#pragma once

#include "platform/uefi/memory_attributes_table.h"
#include "tests/os/runtime_attributes/image_regions.h"

// The size in bytes of the table SplitTableForImage writes for Count regions.
UINTN SplitTableSize(const EFI_MEMORY_ATTRIBUTES_TABLE* Table, UINTN Count);

// Writes to Out (SplitTableSize bytes) a copy of Table in which the runtime-code entry that
// holds all of the regions' pages gives way to the part of it before them, the regions, and
// the part of it after them; the two parts keep the entry's attributes. Returns EFI_NOT_FOUND,
// writing nothing, when no single runtime-code entry holds the regions.
EFI_STATUS SplitTableForImage(const EFI_MEMORY_ATTRIBUTES_TABLE* Table, const ImageRegion* Regions,
                              UINTN Count, EFI_MEMORY_ATTRIBUTES_TABLE* Out);

// SPDX-License-Identifier: BSD-2-Clause-Patent
// CalculateCrc32 and the table-header checksum that a firmware core keeps current.
#pragma once

#include "platform/uefi/uefi_table_header.h"

namespace sim {

UINT32 Crc32(const void* Data, UINTN Size);

// Recomputes Header->CRC32 over HeaderSize bytes, with the field itself zero while it is
// computed, as UEFI defines a table's checksum.
void UpdateTableCrc32(EFI_TABLE_HEADER& Header);

// Whether the header's CRC32 matches its table.
bool TableCrc32Valid(const EFI_TABLE_HEADER& Header);

} // namespace sim

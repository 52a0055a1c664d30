// SPDX-License-Identifier: BSD-2-Clause-Patent
// The header that opens every UEFI service table.
#pragma once

#include "uefi_base.h"

struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32; // over HeaderSize bytes, computed with this field zero
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);
static_assert(offsetof(EFI_TABLE_HEADER, CRC32) == 16);

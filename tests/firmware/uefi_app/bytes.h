// SPDX-License-Identifier: BSD-2-Clause-Patent
// Byte comparison and filling for the test images, which have no C library.
#pragma once

#include "platform/uefi/uefi_base.h"

inline bool SameBytes(const void* Left, const void* Right, UINTN Size) {
  const auto* L = static_cast<const UINT8*>(Left);
  const auto* R = static_cast<const UINT8*>(Right);
  for (UINTN I = 0; I < Size; ++I) {
    if (L[I] != R[I]) {
      return false;
    }
  }
  return true;
}

inline void FillBytes(void* Buffer, UINT8 Value, UINTN Size) {
  auto* Bytes = static_cast<UINT8*>(Buffer);
  for (UINTN I = 0; I < Size; ++I) {
    Bytes[I] = Value;
  }
}

inline bool SameGuid(const EFI_GUID& Left, const EFI_GUID& Right) {
  return SameBytes(&Left, &Right, sizeof(EFI_GUID));
}

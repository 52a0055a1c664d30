// GUID comparison for the test applications, byte by byte.
#pragma once

#include "platform/uefi/uefi_base.h"

inline bool SameGuid(const EFI_GUID& Left, const EFI_GUID& Right) {
  const auto* L = reinterpret_cast<const UINT8*>(&Left);
  const auto* R = reinterpret_cast<const UINT8*>(&Right);
  for (UINTN I = 0; I < sizeof(EFI_GUID); ++I) {
    if (L[I] != R[I]) {
      return false;
    }
  }
  return true;
}

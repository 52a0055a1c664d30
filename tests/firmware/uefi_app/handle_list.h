// SPDX-License-Identifier: BSD-2-Clause-Patent
// The handles that hold a protocol, as LocateHandleBuffer lists them; the list is freed with
// the object.
#pragma once

#include "tests/firmware/uefi_app/firmware.h"

struct HandleList {
  EFI_HANDLE* Handles = nullptr;
  UINTN Count = 0;

  explicit HandleList(const EFI_GUID& Protocol) {
    if (EFI_ERROR(
            BootServices->LocateHandleBuffer(ByProtocol, &Protocol, nullptr, &Count, &Handles))) {
      Count = 0;
    }
  }
  ~HandleList() {
    if (Handles != nullptr) {
      BootServices->FreePool(Handles);
    }
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;

  bool Holds(EFI_HANDLE Handle) const {
    for (UINTN I = 0; I < Count; ++I) {
      if (Handles[I] == Handle) {
        return true;
      }
    }
    return false;
  }
};

// The driver under test as the firmware holds it: its loaded image and Metronome instance,
// found by the file it was loaded from, or by its firmware file when the DXE core dispatched
// it from a volume.
#pragma once

#include "platform/uefi/metronome_arch_protocol.h"
#include "tests/firmware/conformance/firmware.h"
#include "tests/firmware/conformance/loaded_image.h"

struct HandleList {
  EFI_HANDLE* Handles = nullptr;
  UINTN Count = 0;

  explicit HandleList(EFI_GUID Protocol) {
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
  bool Holds(EFI_HANDLE Handle) const {
    for (UINTN I = 0; I < Count; ++I) {
      if (Handles[I] == Handle) {
        return true;
      }
    }
    return false;
  }
};

struct DriverImage {
  EFI_HANDLE Handle = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL* Image = nullptr;
  EFI_METRONOME_ARCH_PROTOCOL* Metronome = nullptr;
  // Dispatched from the platform's volume, where it replaced the firmware's own reset, clock
  // and metronome drivers; loaded from a file, it comes beside them.
  bool FromVolume = false;

  UINTN Providers() const { return FromVolume ? 1 : 2; }

  bool Contains(const void* Address) const {
    auto Base = reinterpret_cast<UINTN>(Image->ImageBase);
    auto At = reinterpret_cast<UINTN>(Address);
    return At >= Base && At - Base < Image->ImageSize;
  }
};

// The handles holding a Metronome protocol whose loaded image is the driver's file or
// firmware file; the last of them in Driver. Exactly one should qualify.
UINTN FindDriverImages(DriverImage& Driver);

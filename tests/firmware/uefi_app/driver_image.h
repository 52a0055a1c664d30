// SPDX-License-Identifier: BSD-2-Clause-Patent
// The driver under test as the firmware holds it: its loaded image and Metronome instance,
// found by the file it was loaded from, or by its firmware file when the DXE core dispatched
// it from a volume.
#pragma once

#include "platform/uefi/loaded_image_protocol.h"
#include "platform/uefi/metronome_arch_protocol.h"
#include "tests/firmware/uefi_app/handle_list.h"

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

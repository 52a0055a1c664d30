// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the driver's entry left behind: its protocols, the runtime table's slots and checksum.
#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/driver_image.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

// Exactly one handle must hold the driver's Metronome and image, and no other provider holds
// the protocol when the driver came from the volume.
bool FindDriverImage(DriverImage& Driver) {
  if (!CheckValue("install.metronome_on_driver_image_handle", FindDriverImages(Driver), 1)) {
    return false;
  }
  Line()
      .Text(Driver.FromVolume ? "info: driver dispatched from a firmware volume, image at "
                              : "info: driver loaded from a file, image at ")
      .Hex(reinterpret_cast<UINTN>(Driver.Image->ImageBase))
      .Print();
  CheckValue("install.metronome_handles", HandleList(EFI_METRONOME_ARCH_PROTOCOL_GUID).Count,
             Driver.Providers());
  return true;
}

void CheckMetronome(const DriverImage& Driver) {
  CheckValue("install.metronome_tick_period", Driver.Metronome->TickPeriod, 1);
  Check("install.metronome_wait_in_image",
        Driver.Contains(reinterpret_cast<const void*>(Driver.Metronome->WaitForTick)));
}

void CheckRuntimeSlots(const DriverImage& Driver) {
  CheckValue("install.image_is_runtime_code", Driver.Image->ImageCodeType, EfiRuntimeServicesCode);
  struct Slot {
    const char* Case;
    const void* Service;
  };
  const Slot Slots[] = {
      {"install.slot_reset_system", reinterpret_cast<const void*>(RuntimeServices->ResetSystem)},
      {"install.slot_get_time", reinterpret_cast<const void*>(RuntimeServices->GetTime)},
      {"install.slot_set_time", reinterpret_cast<const void*>(RuntimeServices->SetTime)},
      {"install.slot_get_wakeup_time",
       reinterpret_cast<const void*>(RuntimeServices->GetWakeupTime)},
      {"install.slot_set_wakeup_time",
       reinterpret_cast<const void*>(RuntimeServices->SetWakeupTime)},
  };
  for (const Slot& Each : Slots) {
    Check(Each.Case, Driver.Contains(Each.Service));
  }
}

void CheckRuntimeTableCrc() {
  // The checksum covers HeaderSize bytes with the CRC32 field taken as zero.
  static UINT8 Copy[sizeof(EFI_RUNTIME_SERVICES)];
  UINT32 HeaderSize = RuntimeServices->Hdr.HeaderSize;
  if (!CheckValue("install.runtime_table_size", HeaderSize, sizeof(EFI_RUNTIME_SERVICES))) {
    return;
  }
  const auto* Table = reinterpret_cast<const UINT8*>(RuntimeServices);
  for (UINTN I = 0; I < HeaderSize; ++I) {
    Copy[I] = Table[I];
  }
  reinterpret_cast<EFI_TABLE_HEADER*>(Copy)->CRC32 = 0;
  UINT32 Crc = 0;
  BootServices->CalculateCrc32(Copy, HeaderSize, &Crc);
  CheckValue("install.runtime_table_crc32", RuntimeServices->Hdr.CRC32, Crc);
}

// The Reset and Real Time Clock architectural protocols: each on a handle of its own, apart
// from the image handle and from each other, with a NULL interface. Beside the firmware's
// own clock and reset drivers, the driver's make a second of each.
void CheckArchitecturalProtocols(const DriverImage& Driver) {
  HandleList Reset(EFI_RESET_ARCH_PROTOCOL_GUID);
  HandleList Rtc(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID);
  CheckValue("install.reset_arch_handles", Reset.Count, Driver.Providers());
  CheckValue("install.rtc_arch_handles", Rtc.Count, Driver.Providers());
  bool Apart = !Reset.Holds(Driver.Handle) && !Rtc.Holds(Driver.Handle);
  for (UINTN I = 0; I < Reset.Count; ++I) {
    Apart = Apart && !Rtc.Holds(Reset.Handles[I]);
  }
  Check("install.arch_protocols_on_separate_handles", Apart);
  const HandleList* Lists[] = {&Reset, &Rtc};
  const EFI_GUID Guids[] = {EFI_RESET_ARCH_PROTOCOL_GUID, EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID};
  bool NullInterfaces = true;
  for (UINTN L = 0; L < 2; ++L) {
    for (UINTN I = 0; I < Lists[L]->Count; ++I) {
      EFI_GUID Guid = Guids[L];
      void* Interface = &Guid;
      BootServices->HandleProtocol(Lists[L]->Handles[I], &Guid, &Interface);
      NullInterfaces = NullInterfaces && Interface == nullptr;
    }
  }
  Check("install.arch_protocols_null_interface", NullInterfaces);
}

} // namespace

void RunInstallationCases() {
  DriverImage Driver;
  if (!FindDriverImage(Driver)) {
    return;
  }
  CheckMetronome(Driver);
  CheckRuntimeSlots(Driver);
  CheckRuntimeTableCrc();
  CheckArchitecturalProtocols(Driver);
}

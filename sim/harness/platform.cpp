// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/harness/platform.h"

#include "driver/driver_entry.h"
#include "sim/harness/driver_image.h"

namespace sim {

Platform::Platform(const FirmwareOptions& Options) : firmware(Options) {
  LoadImage();
}

void Platform::PowerOn(const FirmwareOptions& Options) {
  machine.PowerOn();
  firmware.PowerOn(Options);
  LoadImage();
}

void Platform::LoadImage() {
  LoadDriverImage();
  // When the memory map describes the chipset window as runtime MMIO, the switch to virtual
  // addresses moves it, and the old physical address stops working.
  firmware.AddressMap().OnRegionMapped([this](const RuntimeRegion& Region) {
    if (Region.PhysicalStart == kChipsetMmioPhysicalBase && Region.VirtualStart) {
      machine.RelocateWindow(*Region.VirtualStart);
    }
  });
}

EFI_STATUS Platform::StartDriver() {
  return DriverEntryPoint(firmware.ImageHandle(), firmware.SystemTable());
}

EFI_RUNTIME_SERVICES* Platform::Runtime() {
  return firmware.Phase() == FirmwarePhase::Virtual ? firmware.VirtualRuntimeServices()
                                                    : firmware.PhysicalRuntimeServices();
}

} // namespace sim

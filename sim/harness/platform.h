// SPDX-License-Identifier: BSD-2-Clause-Patent
// The simulated platform: a machine, its firmware and the driver image freshly loaded into it.
// Every test builds one; it starts the driver's data from its load-time contents, as a fresh
// load of the image would, so tests run alike alone or in one process.
//
//   sim::Platform P;
//   ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
//   EFI_TIME Time;
//   EXPECT_EQ(P.Runtime()->GetTime(&Time, nullptr), EFI_SUCCESS);
//   P.firmware.ExitBootServices();
//   P.firmware.SetVirtualAddressMap();   // the chipset window moves with the map
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"
#include "sim/firmware/firmware.h"
#include "sim/machine/machine.h"

namespace sim {

class Platform {
public:
  explicit Platform(const FirmwareOptions& Options = {});
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Back to power-on in place: the machine and firmware as a new platform with Options has
  // them, the driver image freshly loaded. Cheaper than a new platform where many runs follow
  // each other.
  void PowerOn(const FirmwareOptions& Options = {});

  // Calls the image's entry point with its image handle and the system table.
  EFI_STATUS StartDriver();

  // The runtime services table as a caller reaches it now: the physical table until the
  // switch to virtual addresses, the virtual one afterwards.
  EFI_RUNTIME_SERVICES* Runtime();

  Machine machine;
  Firmware firmware;

private:
  void LoadImage();
};

} // namespace sim

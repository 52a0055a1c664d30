// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the entry put in place in the firmware, and taking it back when the entry fails: the
// firmware unloads an image whose entry returns an error, so nothing it keeps (runtime table
// slots, event notifications, protocol interfaces) may point into the image afterwards.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

struct DRIVER_INSTALLATION {
  // The runtime table's slots as the firmware had them before the entry wrote its own.
  decltype(EFI_RUNTIME_SERVICES::ResetSystem) ResetSystem;
  decltype(EFI_RUNTIME_SERVICES::GetTime) GetTime;
  decltype(EFI_RUNTIME_SERVICES::SetTime) SetTime;
  decltype(EFI_RUNTIME_SERVICES::GetWakeupTime) GetWakeupTime;
  decltype(EFI_RUNTIME_SERVICES::SetWakeupTime) SetWakeupTime;
  // Each NULL (FALSE) unless its creation or installation succeeded.
  BOOLEAN MetronomeInstalled;
  EFI_HANDLE ResetNotificationHandle;
  EFI_HANDLE ResetHandle;
  EFI_EVENT ChipsetMmioBaseConversion;
  EFI_EVENT RuntimeServicesConversion;
  EFI_EVENT ExitBootServicesNotification;
};

extern DRIVER_INSTALLATION Installation;

// Puts the five slots back (with the table's checksum), uninstalls the Metronome, Reset
// Notification and Reset protocols and closes the driver's events. Statuses are ignored: the
// entry fails anyway. A core that took the Metronome's interface for its own Stall when the
// protocol appeared keeps it; the driver cannot take that back.
void WithdrawDriverServices(EFI_HANDLE ImageHandle);

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "driver/service_withdrawal.h"

#include "metronome/tick_wait.h"
#include "platform/firmware_services.h"
#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "reset/reset_notify_registry.h"
#include "reset/reset_system_group.h"

// Undoes what the entry put into the firmware when the entry fails. Handle and event fields are
// filled only after their step succeeded, so with the record zeroed at first, the withdrawal skips
// whatever never came about.
DRIVER_INSTALLATION Installation = {};

namespace {

void CloseIfCreated(EFI_EVENT* Event) {
  if (*Event != nullptr) {
    BootServices->CloseEvent(*Event);
    *Event = nullptr;
  }
}

} // namespace

// Needs the five slots saved beforehand: they are copied back without a test, so an unfilled
// record would put null pointers into the table.
void WithdrawDriverServices(EFI_HANDLE ImageHandle) {
  RuntimeServices->ResetSystem = Installation.ResetSystem;
  RuntimeServices->GetTime = Installation.GetTime;
  RuntimeServices->SetTime = Installation.SetTime;
  RuntimeServices->GetWakeupTime = Installation.GetWakeupTime;
  RuntimeServices->SetWakeupTime = Installation.SetWakeupTime;
  // The core recomputed the checksum over the driver's slots when the Reset protocol came;
  // without the Real Time Clock protocol it will not again, so the driver does it.
  RuntimeServices->Hdr.CRC32 = 0;
  // The field counts as zero in its own checksum, hence the clearing before this call.
  BootServices->CalculateCrc32(RuntimeServices, RuntimeServices->Hdr.HeaderSize,
                               &RuntimeServices->Hdr.CRC32);

  // This interface sits on the image handle itself, so a flag is enough where the others need
  // their new handle kept.
  if (Installation.MetronomeInstalled == TRUE) {
    BootServices->UninstallProtocolInterface(ImageHandle, &EFI_METRONOME_ARCH_PROTOCOL_GUID,
                                             &MetronomeProtocol);
  }
  if (Installation.ResetNotificationHandle != nullptr) {
    BootServices->UninstallProtocolInterface(Installation.ResetNotificationHandle,
                                             &EFI_RESET_NOTIFICATION_PROTOCOL_GUID,
                                             &ResetNotificationProtocol);
  }
  if (Installation.ResetHandle != nullptr) {
    BootServices->UninstallProtocolInterface(Installation.ResetHandle,
                                             &EFI_RESET_ARCH_PROTOCOL_GUID, nullptr);
  }

  CloseIfCreated(&Installation.ChipsetMmioBaseConversion);
  CloseIfCreated(&Installation.RuntimeServicesConversion);
  // Not in the record, because ResetSystem uses this event too.
  CloseIfCreated(&ResetSystemEvent);
  CloseIfCreated(&Installation.ExitBootServicesNotification);
}

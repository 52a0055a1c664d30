// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "driver/driver_entry.h"

#include "board/board_settings.h"
#include "driver/runtime_transition.h"
#include "driver/service_withdrawal.h"
#include "driver/status_code.h"
#include "metronome/tick_wait.h"
#include "platform/firmware_services.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "reset/reset_notify_registry.h"
#include "reset/reset_sequences.h"
#include "reset/reset_system.h"
#include "reset/reset_system_group.h"
#include "rtc/cmos_clock.h"
#include "rtc/rtc_load_check.h"
#include "rtc/rtc_time_services.h"
#include "rtc/rtc_wakeup_services.h"

namespace {

// The reset-system group member exists only so that ResetSystem can signal the group.
void EFIAPI EmptyNotify(EFI_EVENT, void*) {}

EFI_STATUS CreateGroupEvent(EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY Notify, const EFI_GUID& Group,
                            EFI_EVENT* Event) {
  return BootServices->CreateEventEx(EVT_NOTIFY_SIGNAL, NotifyTpl, Notify, nullptr, &Group, Event);
}

} // namespace

void RunStartupSequence(EFI_HANDLE, EFI_SYSTEM_TABLE* SystemTable) {
  BootServices = SystemTable->BootServices;
  RuntimeServices = SystemTable->RuntimeServices;

  // Created before the RuntimeServices conversion's event, so that it runs first at the
  // switch to virtual addresses.
  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(CreateGroupEvent(TPL_NOTIFY, ConvertChipsetMmioBase,
                                  EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, &Event))) {
    Installation.ChipsetMmioBaseConversion = Event;
  }

  FullResetEnabled = BOARD_FULL_RESET_ENABLED;

  // Before any service is published, so that the clock the services read is a usable one.
  CheckRtcAtLoad();
}

EFI_STATUS InstallDriverServices(EFI_HANDLE ImageHandle) {
  LocateStatusCodeProtocol();
  ReportStartupProgress();

  // Filled before the Reset and Real Time Clock architectural protocols are installed: their
  // installation tells the core that these slots are ready and the table's checksum is due.
  Installation.ResetSystem = RuntimeServices->ResetSystem;
  Installation.GetTime = RuntimeServices->GetTime;
  Installation.SetTime = RuntimeServices->SetTime;
  Installation.GetWakeupTime = RuntimeServices->GetWakeupTime;
  Installation.SetWakeupTime = RuntimeServices->SetWakeupTime;
  RuntimeServices->ResetSystem = ResetSystem;
  RuntimeServices->GetTime = GetTime;
  RuntimeServices->SetTime = SetTime;
  RuntimeServices->GetWakeupTime = GetWakeupTime;
  RuntimeServices->SetWakeupTime = SetWakeupTime;

  EFI_HANDLE MetronomeHandle = ImageHandle;
  if (!EFI_ERROR(BootServices->InstallProtocolInterface(
          &MetronomeHandle, &EFI_METRONOME_ARCH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
          &MetronomeProtocol))) {
    Installation.MetronomeInstalled = TRUE;
  }

  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(CreateGroupEvent(TPL_NOTIFY, ConvertRuntimeServices,
                                  EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, &Event))) {
    Installation.RuntimeServicesConversion = Event;
  }

  // Before the Reset architectural protocol: a driver that waits for that protocol, by its
  // dependency or by a protocol notification, finds the Reset Notification protocol with it.
  EFI_HANDLE NewHandle = nullptr;
  if (!EFI_ERROR(BootServices->InstallProtocolInterface(
          &NewHandle, &EFI_RESET_NOTIFICATION_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
          &ResetNotificationProtocol))) {
    Installation.ResetNotificationHandle = NewHandle;
  }

  NewHandle = nullptr;
  if (!EFI_ERROR(BootServices->InstallProtocolInterface(&NewHandle, &EFI_RESET_ARCH_PROTOCOL_GUID,
                                                        EFI_NATIVE_INTERFACE, nullptr))) {
    Installation.ResetHandle = NewHandle;
  }

  if (EFI_ERROR(CreateGroupEvent(TPL_CALLBACK, EmptyNotify, EFI_EVENT_GROUP_RESET_SYSTEM,
                                 &ResetSystemEvent))) {
    // Whatever the failed call left there is no event.
    ResetSystemEvent = nullptr;
    AfterExitBootServices = TRUE;
  }
  Event = nullptr;
  if (EFI_ERROR(BootServices->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK,
                                          OnExitBootServices, nullptr, &Event))) {
    AfterExitBootServices = TRUE;
  } else {
    Installation.ExitBootServicesNotification = Event;
  }

  ClearRtcInterruptFlags();

  NewHandle = nullptr;
  const EFI_STATUS Status = BootServices->InstallMultipleProtocolInterfaces(
      &NewHandle, &EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID, nullptr, nullptr);
  if (EFI_ERROR(Status)) {
    WithdrawDriverServices(ImageHandle);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI DriverEntryPoint(EFI_HANDLE ImageHandle,
                                              EFI_SYSTEM_TABLE* SystemTable) {
  RunStartupSequence(ImageHandle, SystemTable);
  return InstallDriverServices(ImageHandle);
}

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "reset/reset_system.h"

#include "platform/chipset_io.h"
#include "platform/firmware_services.h"
#include "platform/registers/post_codes.h"
#include "reset/capsule_pending.h"
#include "reset/reset_hooks.h"
#include "reset/reset_notify_registry.h"
#include "reset/reset_sequences.h"
#include "reset/reset_system_group.h"

namespace {

// The platform's own sequence is chosen only when the GUID opens ResetData; a GUID further in
// (after a reset string, say) does not count.
bool StartsWithPlatformResetGuid(UINTN DataSize, const void* ResetData) {
  if (DataSize < sizeof(EFI_GUID) || ResetData == nullptr) {
    return false;
  }
  // Compared byte by byte: ResetData comes from the caller and need not be aligned.
  const auto* Data = static_cast<const UINT8*>(ResetData);
  const auto* Guid = reinterpret_cast<const UINT8*>(&PlatformResetGuid);
  for (UINTN I = 0; I < sizeof(EFI_GUID); ++I) { // bounded by the GUID's 16 bytes
    if (Data[I] != Guid[I]) {
      return false;
    }
  }
  return true;
}

// While boot services are up, the platform's drivers hear of the reset before the first hook,
// which may not return: the reset-system group's members, then the functions registered with
// the Reset Notification protocol.
void NotifyBeforeReset(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                       const void* ResetData) {
  SignalResetSystemGroup();
  // SMM code must not use the TPL services, nor call out of SMRAM into the drivers' functions.
  const BOOLEAN InSmm = RunningInSmm();
  if (InSmm == FALSE) {
    LetQueuedNotificationsRun();
  }
  CloseResetSystemEvent();
  if (InSmm == FALSE) {
    RunResetNotifications(ResetType, ResetStatus, DataSize, ResetData);
  }
}

} // namespace

EFI_STATUS ResetPostCodeHook(EFI_RESET_TYPE ResetType, EFI_STATUS, UINTN, const void*) {
  // The POST code of a reset type is its low byte.
  WriteRegister(POST_CODE, static_cast<UINT8>(ResetType));
  return EFI_SUCCESS;
}

void EFIAPI ResetSystem(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                        const void* ResetData) {
  if (AfterExitBootServices == FALSE) {
    NotifyBeforeReset(ResetType, ResetStatus, DataSize, ResetData);
  }

  // Bounded by the list's null terminator; the list is fixed when the driver is built.
  for (const RESET_HOOK* Hook = ResetHookList; *Hook != nullptr; ++Hook) {
    (*Hook)(ResetType, ResetStatus, DataSize, ResetData);
  }

  // ColdReset, ShutdownReset and PlatformSpecificReset never return; WarmReset returns only
  // when a capsule became pending and its sleep was prepared.
  switch (ResetType) {
  case EfiResetCold:
    ColdReset();
  case EfiResetShutdown:
    ShutdownReset();
  case EfiResetPlatformSpecific:
    if (StartsWithPlatformResetGuid(DataSize, ResetData)) {
      PlatformSpecificReset();
    }
    WarmReset();
    return;
  case EfiResetWarm:
    WarmReset();
    return;
  default:
    // Not a reset type: the hooks have run and the POST code shows the value; nothing else.
    return;
  }
}

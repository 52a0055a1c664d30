// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "reset/capsule_pending.h"

#include "platform/chipset_io.h"
#include "platform/firmware_services.h"
#include "platform/hardware.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/post_codes.h"
#include "reset/capsule_shutdown.h"
#include "reset/capsule_sleep.h"
#include "reset/reset_hooks.h"

const CHAR16 CapsuleVariableName[] = u"CapsuleUpdateData";

namespace {

// Switches off with the POST code that tells a warm reset was turned into a power-off for the
// pending capsule. The loop has no bound: the platform is switching off.
[[noreturn]] void PowerOffForCapsule() {
  const UINT32 Pm1Cnt = ReadRegister(PM1_CNT_32);
  WriteRegister(PM1_CNT_32, EnteringSleepType(Pm1Cnt, SLEEP_TYPE_S5));
  WriteRegister(POST_CODE, POST_CODE_CAPSULE_WARM_RESET);
  CpuDeadLoop();
}

} // namespace

BOOLEAN IsCapsulePending() {
  // Asking for the variable with no room for its contents answers EFI_BUFFER_TOO_SMALL
  // exactly when it exists with a value; nothing is read.
  UINT32 Attributes;
  UINTN DataSize = 0;
  const EFI_STATUS Status = RuntimeServices->GetVariable(CapsuleVariableName, &CapsuleVariableGuid,
                                                         &Attributes, &DataSize, nullptr);
  return Status == EFI_BUFFER_TOO_SMALL ? TRUE : FALSE;
}

EFI_STATUS CapsuleResetDispatch(EFI_RESET_TYPE ResetType) {
  if (IsCapsulePending() == FALSE) {
    return EFI_NOT_READY;
  }
  if (ResetType == EfiResetWarm) {
    PrepareCapsuleSleep();
  } else if (ResetType == EfiResetShutdown) {
    CapsuleShutdown();
  }
  return EFI_SUCCESS;
}

EFI_STATUS CapsulePendingHook(EFI_RESET_TYPE ResetType, EFI_STATUS, UINTN, const void*) {
  if (IsCapsulePending() == TRUE && ResetType == EfiResetWarm) {
    PowerOffForCapsule();
  }
  return CapsuleResetDispatch(ResetType);
}

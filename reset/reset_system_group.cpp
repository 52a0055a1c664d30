// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "reset/reset_system_group.h"

#include "platform/firmware_services.h"
#include "platform/uefi/smm_base2_protocol.h"

EFI_EVENT ResetSystemEvent = nullptr;

void SignalResetSystemGroup() {
  if (ResetSystemEvent != nullptr) {
    BootServices->SignalEvent(ResetSystemEvent);
  }
}

BOOLEAN RunningInSmm() {
  EFI_SMM_BASE2_PROTOCOL* SmmBase2 = nullptr;
  if (EFI_ERROR(BootServices->LocateProtocol(&EFI_SMM_BASE2_PROTOCOL_GUID, nullptr,
                                             reinterpret_cast<void**>(&SmmBase2))) ||
      SmmBase2 == nullptr) {
    return FALSE;
  }
  BOOLEAN InSmram = FALSE;
  return !EFI_ERROR(SmmBase2->InSmm(SmmBase2, &InSmram)) && InSmram == TRUE ? TRUE : FALSE;
}

// Signalled notifications run when the TPL drops below theirs. A caller above
// TPL_APPLICATION would hold them back until after the reset, so the TPL is lowered to
// TPL_APPLICATION for a moment and then raised back to where the caller had it.
void LetQueuedNotificationsRun() {
  const EFI_TPL CallerTpl = BootServices->RaiseTPL(TPL_HIGH_LEVEL);
  if (CallerTpl > TPL_APPLICATION) {
    BootServices->RestoreTPL(TPL_APPLICATION);
    BootServices->RaiseTPL(CallerTpl);
  } else {
    BootServices->RestoreTPL(CallerTpl);
  }
}

void CloseResetSystemEvent() {
  if (ResetSystemEvent != nullptr) {
    BootServices->CloseEvent(ResetSystemEvent);
    // Later calls find no event.
    ResetSystemEvent = nullptr;
  }
}

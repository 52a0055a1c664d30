// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "driver/status_code.h"

#include "platform/firmware_services.h"

EFI_STATUS_CODE_PROTOCOL* StatusCodeProtocol = nullptr;

EFI_STATUS LocateStatusCodeProtocol() {
  if (StatusCodeProtocol != nullptr) {
    return EFI_SUCCESS;
  }
  const EFI_STATUS Status =
      BootServices->LocateProtocol(&EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, nullptr,
                                   reinterpret_cast<void**>(&StatusCodeProtocol));
  if (EFI_ERROR(Status)) {
    // A failed lookup must not leave a stale interface behind for the next call to trust.
    StatusCodeProtocol = nullptr;
  }
  return Status;
}

// Without the protocol nothing is reported and the lookup's error is returned.
EFI_STATUS ReportStartupProgress() {
  const EFI_STATUS Status = LocateStatusCodeProtocol();
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return StatusCodeProtocol->ReportStatusCode(
      EFI_PROGRESS_CODE, EFI_COMPUTING_UNIT_CHIPSET | EFI_CHIPSET_PC_DXE_SB_RT_INIT, 0, nullptr,
      nullptr);
}

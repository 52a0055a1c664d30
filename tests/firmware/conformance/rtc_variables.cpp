// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/conformance/rtc_variables.h"

#include "tests/firmware/uefi_app/firmware.h"

// Reads and deletes variables under one vendor GUID through the runtime services, with Size going
// in as the buffer's capacity and coming back as the variable's length.
VariableRead ReadRtcVariable(const CHAR16* Name, void* Buffer, UINTN BufferSize) {
  VariableRead Read = {EFI_SUCCESS, 0, BufferSize};
  Read.Status =
      RuntimeServices->GetVariable(Name, &RtcVariableGuid, &Read.Attributes, &Read.Size, Buffer);
  return Read;
}

EFI_STATUS DeleteRtcVariable(const CHAR16* Name) {
  // Zero attributes and zero size make SetVariable delete.
  return RuntimeServices->SetVariable(Name, &RtcVariableGuid, 0, 0, nullptr);
}

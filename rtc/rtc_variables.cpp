// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "rtc/rtc_variables.h"

#include "platform/firmware_services.h"

EFI_STATUS ReadRtcVariable(const CHAR16* Name, void* Data, UINTN Size) {
  UINTN DataSize = Size;
  const EFI_STATUS Status =
      RuntimeServices->GetVariable(Name, &RtcVariableGuid, nullptr, &DataSize, Data);
  if (!EFI_ERROR(Status) && DataSize != Size) {
    // A shorter variable leaves the rest of the buffer as it was: not a record of ours.
    return EFI_BAD_BUFFER_SIZE;
  }
  return Status;
}

EFI_STATUS WriteRtcVariable(const CHAR16* Name, const void* Data, UINTN Size) {
  return RuntimeServices->SetVariable(Name, &RtcVariableGuid, RTC_VARIABLE_ATTRIBUTES, Size, Data);
}

namespace {

// TRUE only when the variable service reports the variable with attributes other than the
// clock's. The buffer takes the larger of the two records, so that the attributes come back
// with the data also from a service that reports them only on success.
bool HasOtherAttributes(const CHAR16* Name) {
  RtcAlarmRecord Buffer;
  UINTN DataSize = sizeof(Buffer);
  UINT32 Attributes = RTC_VARIABLE_ATTRIBUTES;
  const EFI_STATUS Status =
      RuntimeServices->GetVariable(Name, &RtcVariableGuid, &Attributes, &DataSize, &Buffer);
  return (Status == EFI_SUCCESS || Status == EFI_BUFFER_TOO_SMALL) &&
         Attributes != RTC_VARIABLE_ATTRIBUTES;
}

} // namespace

EFI_STATUS RewriteRtcVariable(const CHAR16* Name, const void* Data, UINTN Size) {
  const EFI_STATUS Status = WriteRtcVariable(Name, Data, Size);
  if (!EFI_ERROR(Status) || !HasOtherAttributes(Name)) {
    return Status;
  }
  // The variable is the clock's own, under the clock's GUID: whatever left it with other
  // attributes, the clock's are the ones it must have. Attributes and size 0 delete it.
  RuntimeServices->SetVariable(Name, &RtcVariableGuid, 0, 0, nullptr);
  return WriteRtcVariable(Name, Data, Size);
}

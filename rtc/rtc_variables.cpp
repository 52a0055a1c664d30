#include "rtc/rtc_variables.h"

#include "driver/driver_state.h"

// The variable services take their name, GUID and data through non-const pointers but only
// read them: the casts below hand over the driver's constants unchanged.

EFI_STATUS ReadRtcVariable(const CHAR16* Name, void* Data, UINTN Size) {
  UINTN DataSize = Size;
  const EFI_STATUS Status = RuntimeServices->GetVariable(
      const_cast<CHAR16*>(Name), const_cast<EFI_GUID*>(&RtcVariableGuid), nullptr, &DataSize, Data);
  if (!EFI_ERROR(Status) && DataSize != Size) {
    // A shorter variable leaves the rest of the buffer as it was: not a record of ours.
    return EFI_BAD_BUFFER_SIZE;
  }
  return Status;
}

EFI_STATUS WriteRtcVariable(const CHAR16* Name, const void* Data, UINTN Size) {
  return RuntimeServices->SetVariable(const_cast<CHAR16*>(Name),
                                      const_cast<EFI_GUID*>(&RtcVariableGuid),
                                      RTC_VARIABLE_ATTRIBUTES, Size, const_cast<void*>(Data));
}

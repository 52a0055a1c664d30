/*
 * Keeps the firmware's table pointers in globals and builds the variable helpers on them.
 * UseFirmware must run first, because the pointers are null until then and the variable helpers
 * call through RuntimeServices. The byte helpers at the end use no firmware service.
 */
#include "tests/firmware/conformance/firmware.h"

EFI_HANDLE ApplicationImage;
EFI_SYSTEM_TABLE* SystemTable;
EFI_BOOT_SERVICES* BootServices;
EFI_RUNTIME_SERVICES* RuntimeServices;

void UseFirmware(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table) {
  ApplicationImage = ImageHandle;
  SystemTable = Table;
  BootServices = Table->BootServices;
  RuntimeServices = Table->RuntimeServices;
}

VariableRead ReadRtcVariable(const CHAR16* Name, void* Buffer, UINTN BufferSize) {
  EFI_GUID Guid = RtcVariableGuid;
  // Size goes in as the buffer's capacity; GetVariable replaces it with the data's size, or with
  // the size needed when the buffer is too small.
  VariableRead Read = {EFI_SUCCESS, 0, BufferSize};
  Read.Status = RuntimeServices->GetVariable(const_cast<CHAR16*>(Name), &Guid, &Read.Attributes,
                                             &Read.Size, Buffer);
  return Read;
}

EFI_STATUS DeleteRtcVariable(const CHAR16* Name) {
  EFI_GUID Guid = RtcVariableGuid;
  // A data size of zero makes SetVariable delete the variable.
  return RuntimeServices->SetVariable(const_cast<CHAR16*>(Name), &Guid, 0, 0, nullptr);
}

bool SameBytes(const void* Left, const void* Right, UINTN Size) {
  const auto* L = static_cast<const UINT8*>(Left);
  const auto* R = static_cast<const UINT8*>(Right);
  for (UINTN I = 0; I < Size; ++I) {
    if (L[I] != R[I]) {
      return false;
    }
  }
  return true;
}

void FillBytes(void* Buffer, UINT8 Value, UINTN Size) {
  auto* Bytes = static_cast<UINT8*>(Buffer);
  for (UINTN I = 0; I < Size; ++I) {
    Bytes[I] = Value;
  }
}

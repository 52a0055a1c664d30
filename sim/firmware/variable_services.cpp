// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/variable_services.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "sim/firmware/guid.h"

namespace sim {
namespace {

constexpr UINT32 kSupportedAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

} // namespace

bool VariableServices::Visible(const Variable& V) const {
  return !at_runtime_ || (V.Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0;
}

const Variable* VariableServices::FindVisible(const CHAR16* Name,
                                              const EFI_GUID& VendorGuid) const {
  const Variable* Found = store_.Find(Name, VendorGuid);
  return Found != nullptr && Visible(*Found) ? Found : nullptr;
}

EFI_STATUS VariableServices::Get(const CHAR16* Name, const EFI_GUID* VendorGuid, UINT32* Attributes,
                                 UINTN* DataSize, void* Data) const {
  if (Name == nullptr || VendorGuid == nullptr || DataSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const Variable* Found = FindVisible(Name, *VendorGuid);
  if (Found == nullptr) {
    return EFI_NOT_FOUND;
  }
  // The attributes come back with EFI_BUFFER_TOO_SMALL as well, so a caller can size and
  // classify a variable in one call.
  if (Attributes != nullptr) {
    *Attributes = Found->Attributes;
  }
  // A zero *DataSize with a NULL Data is thus a valid size query for a variable that holds data.
  if (*DataSize < Found->Data.size()) {
    *DataSize = Found->Data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  // The size is sufficient at this point, so a NULL Data is acceptable only when there are no
  // bytes to copy.
  if (Data == nullptr && !Found->Data.empty()) {
    return EFI_INVALID_PARAMETER;
  }
  *DataSize = Found->Data.size();
  std::ranges::copy(Found->Data, static_cast<UINT8*>(Data));
  return EFI_SUCCESS;
}

EFI_STATUS VariableServices::GetNextName(UINTN* NameSize, CHAR16* Name,
                                         EFI_GUID* VendorGuid) const {
  if (NameSize == nullptr || Name == nullptr || VendorGuid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The caller's buffer holds the previous name; it must be terminated within NameSize.
  const size_t Capacity = *NameSize / sizeof(CHAR16);
  std::u16string_view Previous(Name,
                               static_cast<size_t>(std::find(Name, Name + Capacity, u'\0') - Name));
  // No terminator was found within the buffer. This also catches a *NameSize of 0 or 1, where
  // Capacity is 0.
  if (Previous.size() == Capacity) {
    return EFI_INVALID_PARAMETER;
  }
  const std::vector<Variable>& All = store_.All();
  auto Next = All.begin();
  // An empty name starts the enumeration at the first variable, and VendorGuid is then not read.
  if (!Previous.empty()) {
    auto Current = std::ranges::find_if(All, [&](const Variable& V) {
      return Visible(V) && V.Name == Previous && SameGuid(V.VendorGuid, *VendorGuid);
    });
    // The previous variable must still exist and be visible, so erasing it between two calls makes
    // the next one fail here.
    if (Current == All.end()) {
      return EFI_INVALID_PARAMETER;
    }
    Next = Current + 1;
  }
  Next = std::find_if(Next, All.end(), [&](const Variable& V) { return Visible(V); });
  if (Next == All.end()) {
    return EFI_NOT_FOUND;
  }
  // Size in bytes with the terminator: a four-character name needs (4 + 1) * 2 = 10.
  const UINTN Needed = (Next->Name.size() + 1) * sizeof(CHAR16);
  if (*NameSize < Needed) {
    *NameSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Name, Next->Name.c_str(), Needed);
  *NameSize = Needed;
  *VendorGuid = Next->VendorGuid;
  return EFI_SUCCESS;
}

EFI_STATUS VariableServices::Set(const CHAR16* Name, const EFI_GUID* VendorGuid, UINT32 Attributes,
                                 UINTN DataSize, const void* Data) {
  if (Name == nullptr || Name[0] == u'\0' || VendorGuid == nullptr ||
      (DataSize != 0 && Data == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // Authenticated, hardware-error and append writes are not modelled; runtime access without
  // boot-service access is a combination UEFI forbids.
  if ((Attributes & ~kSupportedAttributes) != 0 ||
      ((Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0 &&
       (Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  const Variable* Stored = store_.Find(Name, *VendorGuid);
  if (DataSize == 0 || Attributes == 0) {
    if (Stored == nullptr || !Visible(*Stored)) {
      return EFI_NOT_FOUND;
    }
    store_.Erase(Name, *VendorGuid);
    return EFI_SUCCESS;
  }
  if (at_runtime_ && (Attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0) {
    return EFI_INVALID_PARAMETER;
  }
  // A variable keeps its attributes for life; so a boot-service variable, which cannot be
  // seen at runtime, cannot be overwritten then either.
  if (Stored != nullptr && Stored->Attributes != Attributes) {
    return EFI_INVALID_PARAMETER;
  }
  const UINT8* Bytes = static_cast<const UINT8*>(Data);
  store_.Put({Name, *VendorGuid, Attributes, std::vector<UINT8>(Bytes, Bytes + DataSize)});
  return EFI_SUCCESS;
}

} // namespace sim

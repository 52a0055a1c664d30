// SPDX-License-Identifier: BSD-2-Clause-Patent
// GetVariable, GetNextVariableName and SetVariable with UEFI's semantics over
// a VariableStore. After ExitBootServices only variables with runtime access exist for the
// caller, and only such variables can be written.
#pragma once

#include "platform/uefi/uefi_runtime_services.h"
#include "sim/firmware/variable_store.h"

namespace sim {

class VariableServices {
public:
  explicit VariableServices(VariableStore& Store) : store_(Store) {}

  void SetAtRuntime(bool AtRuntime) { at_runtime_ = AtRuntime; }

  EFI_STATUS Get(const CHAR16* Name, const EFI_GUID* VendorGuid, UINT32* Attributes,
                 UINTN* DataSize, void* Data) const;
  EFI_STATUS GetNextName(UINTN* NameSize, CHAR16* Name, EFI_GUID* VendorGuid) const;
  EFI_STATUS Set(const CHAR16* Name, const EFI_GUID* VendorGuid, UINT32 Attributes, UINTN DataSize,
                 const void* Data);

private:
  bool Visible(const Variable& V) const;
  const Variable* FindVisible(const CHAR16* Name, const EFI_GUID& VendorGuid) const;

  VariableStore& store_;
  bool at_runtime_ = false;
};

} // namespace sim

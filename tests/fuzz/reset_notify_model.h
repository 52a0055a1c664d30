// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the Reset Notification protocol must answer, kept apart from the driver's registry so
// that the fuzzer checks the registry against it: the functions registered, in order, in a
// table of the board's capacity.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/uefi/uefi_base.h"

namespace fuzz {

class ResetNotifyModel {
public:
  // The status RegisterResetNotify of the pool's Function (none: the null function) must
  // return: EFI_INVALID_PARAMETER for null, EFI_ALREADY_STARTED for one registered,
  // EFI_OUT_OF_RESOURCES when the table is full, else EFI_SUCCESS, which registers it last.
  EFI_STATUS Register(std::optional<size_t> Function);
  // UnregisterResetNotify's: EFI_INVALID_PARAMETER for null or one not registered, else
  // EFI_SUCCESS, which takes it out.
  EFI_STATUS Unregister(std::optional<size_t> Function);

  // The pool's functions registered, in the order registered: those a ResetSystem runs.
  const std::vector<size_t>& Registered() const { return registered_; }

private:
  std::vector<size_t> registered_;
};

} // namespace fuzz

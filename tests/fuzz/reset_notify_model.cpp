// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/reset_notify_model.h"

#include <algorithm>

#include "board/board_settings.h"

namespace fuzz {

// Answers from a vector of pool indexes that holds no duplicates and stays in registration order.
EFI_STATUS ResetNotifyModel::Register(std::optional<size_t> Function) {
  if (!Function) {
    return EFI_INVALID_PARAMETER;
  }
  // Looked up before the capacity check, so a repeated function gets EFI_ALREADY_STARTED even when
  // the table is full.
  if (std::ranges::find(registered_, *Function) != registered_.end()) {
    return EFI_ALREADY_STARTED;
  }
  if (registered_.size() == BOARD_RESET_NOTIFY_CAPACITY) {
    return EFI_OUT_OF_RESOURCES;
  }
  registered_.push_back(*Function);
  return EFI_SUCCESS;
}

EFI_STATUS ResetNotifyModel::Unregister(std::optional<size_t> Function) {
  // Null maps to end(), so it shares the path of an unregistered function.
  const auto Position = Function ? std::ranges::find(registered_, *Function) : registered_.end();
  if (Position == registered_.end()) {
    return EFI_INVALID_PARAMETER;
  }
  registered_.erase(Position);
  return EFI_SUCCESS;
}

} // namespace fuzz

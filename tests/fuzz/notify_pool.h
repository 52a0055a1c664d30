// SPDX-License-Identifier: BSD-2-Clause-Patent
// The reset notification functions a fuzz input registers: a pool of distinct functions, two
// more than the board's table holds so that inputs can fill it, each of which records its
// calls for the checks after ResetSystem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/board_settings.h"
#include "platform/uefi/uefi_runtime_services.h"

namespace fuzz {

inline constexpr size_t kNotifyPoolSize = BOARD_RESET_NOTIFY_CAPACITY + 2;

// One call of a pool function: which one, its four arguments, and how far the machine had got
// when it ran: the POST codes written and the bus accesses made since power-on.
struct NotifyRecord {
  size_t Function;
  EFI_RESET_TYPE ResetType;
  EFI_STATUS ResetStatus;
  UINTN DataSize;
  const void* ResetData;
  size_t PostCodes;
  uint64_t Accesses;
};

// The pool's function of that index, below kNotifyPoolSize.
EFI_RESET_SYSTEM PoolFunction(size_t Index);

// The pool functions' calls, in the order made, since the harness last cleared them.
std::vector<NotifyRecord>& NotifyCalls();

} // namespace fuzz

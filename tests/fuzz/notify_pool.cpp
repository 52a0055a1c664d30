// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/notify_pool.h"

#include <array>
#include <utility>

#include "sim/machine/machine.h"

namespace fuzz {
namespace {

// Instantiates one function per index, because a notification receives no context argument and
// could not otherwise tell which pool entry it is; each appends to the one list that NotifyCalls
// returns.
template <size_t Index>
void EFIAPI Notify(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                   const void* ResetData) {
  const sim::Machine& Machine = sim::Machine::Current();
  NotifyCalls().push_back({Index, ResetType, ResetStatus, DataSize, ResetData,
                           Machine.post.Codes().size(), Machine.trace.Total()});
}

template <size_t... Index>
constexpr std::array<EFI_RESET_SYSTEM, sizeof...(Index)> PoolOf(std::index_sequence<Index...>) {
  return {&Notify<Index>...};
}

constexpr std::array<EFI_RESET_SYSTEM, kNotifyPoolSize> kPool =
    PoolOf(std::make_index_sequence<kNotifyPoolSize>{});

} // namespace

EFI_RESET_SYSTEM PoolFunction(size_t Index) {
  // An index of kNotifyPoolSize or more throws std::out_of_range.
  return kPool.at(Index);
}

std::vector<NotifyRecord>& NotifyCalls() {
  // Shared by every pool function and kept across inputs until a caller clears it.
  static std::vector<NotifyRecord> Calls;
  return Calls;
}

} // namespace fuzz

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/cmos_register_pairs.h"

#include "platform/registers/cmos.h"

namespace sim {

std::optional<RegisterAccess> RegisterPairs::Next(const Access& A) {
  if (A.Kind != AccessKind::Port) {
    return std::nullopt;
  }
  if (A.Address == CMOS_INDEX.Port && A.Dir == Direction::Write) {
    index_ = static_cast<uint8_t>(A.Value & CMOS_INDEX_MASK);
    interrupts_at_index_ = A.InterruptsEnabled;
  } else if (A.Address == CMOS_DATA.Port) {
    // The index stays in force afterwards, so two data accesses in a row report the same register.
    return RegisterAccess{index_, A.Dir, static_cast<uint8_t>(A.Value), interrupts_at_index_,
                          A.InterruptsEnabled};
  }
  return std::nullopt;
}

std::vector<RegisterAccess> RegisterAccesses(std::span<const Access> Trace) {
  std::vector<RegisterAccess> Accesses;
  RegisterPairs Pairs;
  for (const Access& A : Trace) {
    if (std::optional<RegisterAccess> Pair = Pairs.Next(A)) {
      Accesses.push_back(*Pair);
    }
  }
  return Accesses;
}

} // namespace sim

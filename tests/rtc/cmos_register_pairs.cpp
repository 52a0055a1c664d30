/*
 * Turns a raw access trace into clock register accesses by remembering the last index written and
 * pairing each data port access with it. Next keeps that index between calls, so accesses must be
 * fed in trace order. RegisterAccesses does this with a fresh RegisterPairs for each trace.
 */
#include "tests/rtc/cmos_register_pairs.h"

#include "platform/registers/cmos.h"

namespace rtc_test {

std::optional<RegisterAccess> RegisterPairs::Next(const sim::Access& A) {
  if (A.Kind != sim::AccessKind::Port) {
    return std::nullopt;
  }
  if (A.Address == CMOS_INDEX_PORT && A.Dir == sim::Direction::Write) {
    Index_ = static_cast<uint8_t>(A.Value & CMOS_INDEX_MASK);
    InterruptsAtIndex_ = A.InterruptsEnabled;
  } else if (A.Address == CMOS_DATA_PORT) {
    // The index is kept after a pair, so a second data access without a new index write is
    // reported for the same register.
    return RegisterAccess{Index_, A.Dir, static_cast<uint8_t>(A.Value), InterruptsAtIndex_,
                          A.InterruptsEnabled};
  }
  return std::nullopt;
}

std::vector<RegisterAccess> RegisterAccesses(std::span<const sim::Access> Trace) {
  std::vector<RegisterAccess> Accesses;
  RegisterPairs Pairs;
  for (const sim::Access& A : Trace) {
    if (std::optional<RegisterAccess> Pair = Pairs.Next(A)) {
      Accesses.push_back(*Pair);
    }
  }
  return Accesses;
}

} // namespace rtc_test

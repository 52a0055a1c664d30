// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/trace.h"

namespace sim {

// Keeps accesses in two stores and answers queries over them. Append puts an access whole into the
// records or, past the limit, adds it to a tally per key; Count sums both stores, while Select
// walks the records alone. SetLastReadValue completes the access of the latest Append, so it has
// to come before the next one.
bool Where::operator()(const Access& A) const {
  return (!Kind || *Kind == A.Kind) && (!Address || *Address == A.Address) &&
         (!Dir || *Dir == A.Dir);
}

Where OnPort(uint16_t Port) {
  return {AccessKind::Port, Port, std::nullopt};
}
Where PortReads(uint16_t Port) {
  return {AccessKind::Port, Port, Direction::Read};
}
Where PortWrites(uint16_t Port) {
  return {AccessKind::Port, Port, Direction::Write};
}
Where OnMmio(uint64_t Address) {
  return {AccessKind::Mmio, Address, std::nullopt};
}
Where OnCpu(CpuOp Op) {
  return {AccessKind::Cpu, static_cast<uint64_t>(Op), std::nullopt};
}

// The limit and the recording switch stay as set.
void Trace::Clear() {
  records_.clear();
  unrecorded_.clear();
  total_ = 0;
  last_recorded_ = false;
}

std::vector<Access> Trace::Select(const std::function<bool(const Access&)>& Matches) const {
  std::vector<Access> Selected;
  for (const Access& A : records_) {
    if (Matches(A)) {
      Selected.push_back(A);
    }
  }
  return Selected;
}

uint64_t Trace::Count(const Where& Filter) const {
  uint64_t Count = 0;
  for (const Access& A : records_) {
    Count += Filter(A) ? 1 : 0;
  }
  for (const auto& [K, N] : unrecorded_) {
    // Where looks at no field the key lacks, so a stand-in access answers for all of them.
    const Access StandIn{0, K.Address, 0, K.Kind, K.Dir, K.Width, false};
    Count += Filter(StandIn) ? N : 0;
  }
  return Count;
}

void Trace::Append(const Access& A) {
  ++total_;
  // Decided before the push: with a limit of 2, the third access finds two records and is tallied.
  last_recorded_ = recording_ && records_.size() < limit_;
  if (!recording_) {
    return;
  }
  if (last_recorded_) {
    records_.push_back(A);
  } else {
    const Key K{A.Kind, A.Dir, A.Width, A.Address};
    for (auto& [Seen, Count] : unrecorded_) {
      if (Seen == K) {
        ++Count;
        return;
      }
    }
    unrecorded_.emplace_back(K, 1);
  }
}

void Trace::SetLastReadValue(uint64_t Value) {
  // After a tallied access, back() would be an older record, whose value must stay as it is.
  if (last_recorded_) {
    records_.back().Value = Value;
  }
}

} // namespace sim

// SPDX-License-Identifier: BSD-2-Clause-Patent
// Which of the driver's functions the processor entered, in order, and where in the trace each
// entry fell. The host build compiles the driver with -finstrument-functions, so every function
// of it, a board's hooks included, calls the compiler's entry hook first; the hook records the
// entry here while a test has recording on. That lets a test see that the driver called the
// members of a hook list, and in which order, whatever the members do.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct FunctionEntry {
  const void* Function;
  uint64_t AccessesBefore; // the trace's Total() as the function was entered
};

class FunctionEntries {
public:
  // Off by default: some driver paths make millions of calls.
  void SetRecording(bool On) { recording_ = On; }
  void Clear() { entries_.clear(); }
  void Record(const void* Function, uint64_t AccessesBefore);

  std::span<const FunctionEntry> Entries() const { return entries_; }
  // The entries of any of Functions, in the order entered.
  std::vector<FunctionEntry> Of(std::span<const void* const> Functions) const;

private:
  std::vector<FunctionEntry> entries_;
  bool recording_ = false;
};

} // namespace sim

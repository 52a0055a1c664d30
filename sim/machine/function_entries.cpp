// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/function_entries.h"

#include <algorithm>

#include "sim/machine/machine.h"

namespace sim {

void FunctionEntries::Record(const void* Function, uint64_t AccessesBefore) {
  if (recording_) {
    entries_.push_back({Function, AccessesBefore});
  }
}

std::vector<FunctionEntry> FunctionEntries::Of(std::span<const void* const> Functions) const {
  std::vector<FunctionEntry> Found;
  std::copy_if(
      entries_.begin(), entries_.end(), std::back_inserter(Found), [&](const FunctionEntry& Entry) {
        return std::find(Functions.begin(), Functions.end(), Entry.Function) != Functions.end();
      });
  return Found;
}

} // namespace sim

// The compiler's hooks around every instrumented function: the driver's, in the host build.
// The machine may be gone (a driver function called with no machine is the seam's error to
// report, not this hook's).
extern "C" {
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* Function, void*) {
  if (sim::Machine* Current = sim::Machine::CurrentOrNull()) {
    Current->entered.Record(Function, Current->trace.Total());
  }
}
__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*) {}
}

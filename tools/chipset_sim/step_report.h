// SPDX-License-Identifier: BSD-2-Clause-Patent
// What one chipset-sim step did, gathered once for the text and the JSON reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uefi/uefi_base.h"
#include "sim/firmware/variable_store.h"
#include "sim/machine/access.h"
#include "tools/chipset_sim/run_end.h"
#include "tools/chipset_sim/step.h"

namespace chipset_sim {

// A variable the step created or changed (as it is now), or deleted (as it was).
struct VariableChange {
  sim::Variable Variable;
  bool Deleted;
};

struct StepReport {
  Step Performed;
  uint64_t Start = 0; // simulated nanoseconds
  uint64_t End = 0;
  std::optional<EFI_STATUS> Status; // of the service the step called, if it returned one
  // The records the service returned and what the step found, or the request it made, by
  // name; and the same as text lines.
  nlohmann::ordered_json Results = nlohmann::ordered_json::object();
  std::vector<std::string> Lines;
  std::optional<RunStop> Stop; // the step ended the run
  std::vector<VariableChange> Variables;
  std::vector<uint8_t> PostCodes;
  // With --trace: every access recorded so far, of which this step's begin at TraceFirst, the
  // number of this step's accesses counted past the recording limit, and the window's bases.
  std::span<const sim::Access> Trace;
  size_t TraceFirst = 0;
  uint64_t Unrecorded = 0;
  std::vector<uint64_t> WindowBases;
};

} // namespace chipset_sim

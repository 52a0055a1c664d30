// SPDX-License-Identifier: BSD-2-Clause-Patent
// A chipset-sim run: the simulated platform, the steps performed on it, and the report of what
// each step did (its status, what the service returned, the variables it changed, the POST
// codes, the accesses it made, the stop that ended the run).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/harness/platform.h"
#include "sim/machine/cmos_preset.h"
#include "tools/chipset_sim/step.h"
#include "tools/chipset_sim/step_report.h"

namespace chipset_sim {

struct SessionOptions {
  std::optional<std::string> Clock;          // the clock's registers at power-on
  std::vector<sim::CmosPreset> Cmos;         // CMOS bytes at power-on; of two, the later wins
  std::optional<std::filesystem::path> Vars; // the variable store, kept across runs
  bool Capsule = false;                      // a capsule update is pending
  bool Trace = false;                        // report every access
  std::optional<uint64_t> AccessBudget;      // accesses allowed before the run counts as hung
};

class Session {
public:
  // Throws std::invalid_argument for a --clock that is not a time record or has a field with no
  // two-digit BCD form (above 99, a year above 9999), and for a CMOS byte that does not exist.
  explicit Session(const SessionOptions& Options);

  // Runs one step, as ParseSteps checked it. Once a report has a Stop (a reset, a sleep, the
  // dead loop, or the driver never returned) later steps must not run. The report's trace
  // stays valid until the next step.
  StepReport Run(const Step& Next);

  // Saves the variable store to --vars.
  void Finish();

  const sim::Machine& Machine() const { return platform_.machine; }
  // Where the chipset window answers: its physical base, and its virtual one once mapped.
  std::vector<uint64_t> WindowBases() const;

private:
  void Boot();
  void GetTime();
  void SetTime(const std::string& Text);
  void GetWakeup();
  void SetWakeup(const std::vector<std::string>& Arguments);
  void ExitBootServices();
  void Virtual();
  void Ticks(const std::string& Count);
  void Advance(const std::string& Duration);
  void Reset(const std::string& Kind);
  void Registers();
  void Say(std::string Line) { report_.Lines.push_back(std::move(Line)); }
  void ReportEffects();

  SessionOptions options_;
  sim::Platform platform_;
  StepReport report_;
  std::vector<sim::Variable> variables_seen_;
  size_t post_codes_seen_ = 0;
  uint64_t trace_seen_ = 0;
};

} // namespace chipset_sim

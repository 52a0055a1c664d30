// A chipset-sim run: the simulated platform, the steps performed on it, and the report of what
// each step did (its status, the variables it changed, the POST codes, the accesses it made).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "sim/platform.h"
#include "tools/chipset_sim/step.h"

namespace chipset_sim {

struct SessionOptions {
  std::optional<std::string> Clock;          // the clock's registers at power-on
  std::optional<std::filesystem::path> Vars; // the variable store, kept across runs
  bool Capsule = false;                      // a capsule update is pending
  bool Trace = false;                        // print every access
};

class Session {
public:
  // Throws std::invalid_argument for a --clock that is not a time record or has a field with no
  // two-digit BCD form (above 99, a year above 9999).
  Session(const SessionOptions& Options, std::ostream& Out);

  // Runs one step, as ParseSteps checked it, and reports it. False once the platform has stopped (a
  // reset, a sleep, the dead loop) or the driver never returned: later steps do not run.
  bool Run(const Step& Next);

  // Saves the variable store to --vars.
  void Finish();

private:
  void Boot();
  void GetTime();
  void SetTime(const std::string& Text);
  void GetWakeup();
  void SetWakeup(const std::vector<std::string>& Arguments);
  void Ticks(const std::string& Count);
  void Advance(const std::string& Duration);
  void Reset(const std::string& Kind);
  void Registers();
  void ReportEffects();

  SessionOptions options_;
  std::ostream& out_;
  sim::Platform platform_;
  std::vector<sim::Variable> variables_seen_;
  size_t post_codes_seen_ = 0;
  uint64_t trace_seen_ = 0;
};

} // namespace chipset_sim

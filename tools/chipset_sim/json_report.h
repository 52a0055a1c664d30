// SPDX-License-Identifier: BSD-2-Clause-Patent
// A chipset-sim run as one JSON document: each step's results and, with --trace, its accesses,
// and how the run ended. docs/trying.md lists the fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/chipset_sim/step_report.h"

namespace chipset_sim {

class JsonReport {
public:
  explicit JsonReport(bool Trace) : trace_(Trace) {}

  // Takes in the step's results, its trace too while the report's span is valid.
  void Add(const StepReport& Report);
  // The run failed with a fault of the driver or of the simulation.
  void Fail(const std::string& Message) { failure_ = Message; }

  // Why there is no document: with the trace asked for, a run that ended in the access
  // budget overrun, whose trace runs to the budget (most of it never recorded by default).
  const std::optional<std::string>& Refusal() const { return refusal_; }
  nlohmann::ordered_json Document(uint64_t Accesses) const;

private:
  bool trace_;
  nlohmann::ordered_json steps_ = nlohmann::ordered_json::array();
  std::optional<RunStop> stop_;
  std::optional<std::string> failure_;
  std::optional<std::string> refusal_;
  uint64_t end_ = 0;
};

} // namespace chipset_sim

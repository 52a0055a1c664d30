// SPDX-License-Identifier: BSD-2-Clause-Patent
// A step as chipset-sim prints it: "> step arguments" as it begins, then what it did, the
// stop that ended the run, the variables it changed, the POST codes, with --trace every access
// decoded.
#pragma once

#include <ostream>
#include <string>

#include "tools/chipset_sim/step_report.h"

namespace chipset_sim {

// "boot", "reset cold": the step as typed.
std::string StepText(const Step& Performed);

void PrintStepStart(std::ostream& Out, const Step& Next);
void PrintStepReport(std::ostream& Out, const StepReport& Report);

} // namespace chipset_sim

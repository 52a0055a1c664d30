// SPDX-License-Identifier: BSD-2-Clause-Patent
// The steps of a chipset-sim run, as typed on its command line.
#pragma once

#include <string>
#include <vector>

namespace chipset_sim {

struct Step {
  std::string Name;
  std::vector<std::string> Arguments;
};

// Groups the words after the options into steps, each name followed by its arguments, and checks
// every argument with the parser the session reads it with, so that no run stops half-way on
// bad input. setwakeup takes a TIME when the word after on|off is not a step. Throws
// std::invalid_argument naming the word that is not a step or not an argument of its step, or
// the step whose argument is missing.
std::vector<Step> ParseSteps(const std::vector<std::string>& Words);

// One line per step, for --help.
extern const char* const kStepUsage;

} // namespace chipset_sim

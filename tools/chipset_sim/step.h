// The steps of a chipset-sim run, as typed on its command line.
#pragma once

#include <string>
#include <vector>

namespace chipset_sim {

struct Step {
  std::string Name;
  std::vector<std::string> Arguments;
};

// Groups the words after the options into steps, each name followed by its arguments; throws
// std::invalid_argument naming the word that is not a step or a missing argument.
std::vector<Step> ParseSteps(const std::vector<std::string>& Words);

// One line per step, for --help.
extern const char* const StepUsage;

} // namespace chipset_sim

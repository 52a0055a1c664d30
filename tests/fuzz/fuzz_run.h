// SPDX-License-Identifier: BSD-2-Clause-Patent
// Runs one decoded input on the simulated platform and checks every invariant after each step.
// A finding names the invariant it breaks; the input ends at a reset, a sleep, the dead loop,
// or a fault that stops the platform.
#pragma once

#include <string>
#include <vector>

#include "sim/harness/platform.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

struct Finding {
  std::string Invariant; // a short name, such as "status-not-allowed"
  std::string Detail;
};

struct Outcome {
  std::vector<Finding> Findings;
  std::string Ending; // how the input ended, for the description of a finding
};

// The firmware's options an input asks for; the platform must be built with them.
sim::FirmwareOptions OptionsFor(const Input& In);

// Runs In on P, which must be freshly loaded: built, or put back to power-on, with OptionsFor(In).
Outcome Run(const Input& In, sim::Platform& P);

std::string Describe(const Outcome& Result);

} // namespace fuzz

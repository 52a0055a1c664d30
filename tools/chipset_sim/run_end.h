// SPDX-License-Identifier: BSD-2-Clause-Patent
// How a chipset-sim run ended before its last step was done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/machine/machine_errors.h"

namespace chipset_sim {

struct RunStop {
  uint64_t Time;                     // simulated nanoseconds
  std::optional<sim::StopKind> Kind; // empty: the driver never returned (the access budget ran out)
  uint8_t SleepType = 0;             // for sim::StopKind::Sleep
  std::string Text;                  // "platform stopped: sleep state S5"
};

} // namespace chipset_sim

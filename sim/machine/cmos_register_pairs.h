// SPDX-License-Identifier: BSD-2-Clause-Patent
// The bank 0 CMOS as the trace shows it, one index/data pair at a time: which register each
// data-port access reached: the view the clock's tests take of the trace.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/machine/access.h"

namespace sim {

// One index/data pair as the driver made it: the register the index port pointed at, the data
// port access, and the interrupt flag at each of the two.
struct RegisterAccess {
  uint8_t Index;
  Direction Dir;
  uint8_t Value;
  bool InterruptsAtIndex;
  bool InterruptsAtData;
};

// Follows the index port writes it is shown, so that a data-port access names its register;
// feed it every access in order (a trace's records, or an access hook's).
class RegisterPairs {
public:
  // The pair a data-port access completes; nothing for any other access.
  std::optional<RegisterAccess> Next(const Access& A);

private:
  uint8_t index_ = 0;
  bool interrupts_at_index_ = false;
};

std::vector<RegisterAccess> RegisterAccesses(std::span<const Access> Trace);

} // namespace sim

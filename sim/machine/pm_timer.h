// SPDX-License-Identifier: BSD-2-Clause-Patent
// The ACPI power-management timer: a 32-bit counter running at 3.579545 MHz, derived from the
// virtual clock, wrapping from 0xFFFFFFFF to 0. Read-only to software.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/machine/virtual_clock.h"

namespace sim {

class PmTimer {
public:
  explicit PmTimer(const VirtualClock& Clock) : clock_(&Clock) {}

  uint32_t Read() const;

  // Test side: the counter reads Value now and counts on from there.
  void Set(uint32_t Value);
  // Fault: from virtual time At on, the counter reads Counts lower than it would; it jumps
  // back once and counts on from there.
  void JumpBackOnce(uint64_t At, uint32_t Counts) { jump_ = Jump{At, Counts}; }

private:
  struct Jump {
    uint64_t At;
    uint32_t Counts;
  };

  const VirtualClock* clock_; // a pointer, so that a fresh model can be assigned at power-on
  uint64_t origin_time_ = 0;
  uint32_t origin_value_ = 0;
  std::optional<Jump> jump_;
};

} // namespace sim

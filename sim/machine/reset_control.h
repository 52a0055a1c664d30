// SPDX-License-Identifier: BSD-2-Clause-Patent
// The reset control register at port 0xCF9. A write stores the kind of reset in bits 3 (full)
// and 1 (system, else processor only); a later write in which bit 2 rises from 0 to 1 starts
// the reset of the kind stored before it. Software therefore writes the kind first with bit 2
// clear, then sets bit 2.
#pragma once

#include <cstdint>

namespace sim {

class ResetControl {
public:
  uint8_t Read() const { return value_; }
  // Throws PlatformStopped on the write that starts a reset.
  void Write(uint8_t Value);

  // Test side.
  uint8_t Peek() const { return value_; }
  void Poke(uint8_t Value) { value_ = Value; }

private:
  uint8_t value_ = 0;
};

} // namespace sim

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/reset_control.h"

#include "platform/registers/reset_control.h"
#include "sim/machine/machine_errors.h"

namespace sim {

// Stores the written byte, then throws if RST_CPU rose from 0 to 1. The stop kind comes from the
// byte held before this write: 0x02 followed by 0x06 gives ColdReset.
void ResetControl::Write(uint8_t Value) {
  const uint8_t Latched = value_;
  const bool Rising = !(Latched & RESET_CONTROL_RST_CPU) && (Value & RESET_CONTROL_RST_CPU);
  value_ = Value;
  if (!Rising) {
    return;
  }
  // Tested before SYS_RST, so a latched value with both bits set counts as a full reset.
  if (Latched & RESET_CONTROL_FULL_RST) {
    throw PlatformStopped(StopKind::FullReset);
  }
  throw PlatformStopped((Latched & RESET_CONTROL_SYS_RST) ? StopKind::ColdReset
                                                          : StopKind::WarmReset);
}

} // namespace sim

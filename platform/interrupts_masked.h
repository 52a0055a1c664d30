// SPDX-License-Identifier: BSD-2-Clause-Patent
// Interrupts masked for the life of a scope, and the interrupt flag restored as it was found:
// enabled again only when it was enabled on entry, so that a caller that runs with interrupts
// masked finds them masked on return.
#pragma once

#include "platform/hardware.h"

class InterruptsMasked {
public:
  InterruptsMasked() : WereEnabled(InterruptsEnabled()) { DisableInterrupts(); }
  ~InterruptsMasked() {
    if (WereEnabled) {
      EnableInterrupts();
    }
  }
  InterruptsMasked(const InterruptsMasked&) = delete;
  InterruptsMasked& operator=(const InterruptsMasked&) = delete;

private:
  bool WereEnabled;
};

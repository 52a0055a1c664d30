// Interrupts masked for one index/data port pair, and restored as they were found, as the
// firmware's own accesses to such pairs do.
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

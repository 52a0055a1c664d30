// SPDX-License-Identifier: BSD-2-Clause-Patent
// What ends a run on the simulated machine. A reset, a sleep state or the processor's dead loop
// is a normal end (PlatformStopped); the other two are faults of the code under test.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace sim {

enum class StopKind : uint8_t { ColdReset, WarmReset, FullReset, Sleep, DeadLoop };

const char* StopKindName(StopKind Kind);
// By name, so that a failed comparison of two kinds says which ones they were.
std::ostream& operator<<(std::ostream& Out, StopKind Kind);

// Thrown by the access that ends the run, which is already in the trace. A sleep state that
// begins while the processor runs on after SLP_EN is the exception: it ends the run at the
// next access, before that access is recorded.
class PlatformStopped : public std::runtime_error {
public:
  explicit PlatformStopped(StopKind How, uint8_t SleepTypeWritten = 0);

  StopKind Kind;
  uint8_t SleepType; // SLP_TYP written with SLP_EN, for StopKind::Sleep
};

// More accesses than the budget allows: a loop that never ends.
class AccessBudgetExceeded : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An access no device answers and real hardware would fault on (MMIO outside the window, or
// through the window's physical address after it was relocated).
class BusFault : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// An access through the chipset window's physical address after SetVirtualAddressMap moved
// the window: a pointer to it that was not converted.
class StaleWindowAddress : public BusFault {
public:
  using BusFault::BusFault;
};

} // namespace sim

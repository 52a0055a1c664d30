// SPDX-License-Identifier: BSD-2-Clause-Patent
// The fuzzer's eye on the bus, installed as the machine's access hook: it plays the input's bus
// events at their access numbers and watches what no trace needs to be kept for: changes of
// the NMI bit of port 0x70, and writes of the clock's time and alarm registers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/machine/machine.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// The virtual time a stall event takes; 0 for the other events.
uint64_t StallOf(const BusEvent& Event);

class BusMonitor {
public:
  // Events must be in the order of their access numbers.
  BusMonitor(sim::Machine& Machine, std::span<const BusEvent> Events);

  void Observe(const sim::Access& About);

  // A new call begins; StartUp tells whether it is the driver's entry, whose clock check at
  // load may write the repair marker with the NMI bit clear.
  void BeginCall(bool StartUp);
  unsigned TimeRegisterWrites() const { return time_writes_; }
  unsigned AlarmRegisterWrites() const { return alarm_writes_; }
  // The longest stall the current call met, in nanoseconds.
  uint64_t LongestStall() const { return longest_stall_; }
  // Whether a stall of the current call carried the clock past the year 9999, into the year
  // 0000 that the registers wrap to.
  bool CarriedPastYear9999() const { return carried_past_9999_; }
  // Whether the current call wrote the clock check's repair marker to CMOS byte 0x50.
  bool RepairMarked() const { return repair_marked_; }
  // Each change of the NMI bit the current call made, described.
  const std::vector<std::string>& NmiChanges() const { return nmi_changes_; }

private:
  void Play(const BusEvent& Event);

  sim::Machine& machine_;
  std::span<const BusEvent> events_;
  size_t next_event_ = 0;
  uint64_t accesses_ = 0;
  std::optional<uint64_t> update_held_until_;
  bool start_up_ = false;
  unsigned time_writes_ = 0;
  unsigned alarm_writes_ = 0;
  bool repair_marked_ = false;
  uint64_t longest_stall_ = 0;
  bool carried_past_9999_ = false;
  std::vector<std::string> nmi_changes_;
};

} // namespace fuzz

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/harness/power_cut.h"

#include <string>

namespace sim {

NonVolatileState KeepNonVolatileState(Platform& P) {
  NonVolatileState State;
  for (size_t Index = 0; Index < State.Cmos.size(); ++Index) {
    State.Cmos[Index] = P.machine.cmos.Peek(static_cast<uint8_t>(Index));
  }
  for (size_t Index = 0; Index < State.ExtendedCmos.size(); ++Index) {
    State.ExtendedCmos[Index] = P.machine.cmos.PeekExtended(static_cast<uint8_t>(Index));
  }
  State.Variables = P.firmware.Variables().All();
  return State;
}

void RestoreNonVolatileState(Platform& P, const NonVolatileState& State) {
  for (size_t Index = 0; Index < State.Cmos.size(); ++Index) {
    P.machine.cmos.Poke(static_cast<uint8_t>(Index), State.Cmos[Index]);
  }
  for (size_t Index = 0; Index < State.ExtendedCmos.size(); ++Index) {
    P.machine.cmos.PokeExtended(static_cast<uint8_t>(Index), State.ExtendedCmos[Index]);
  }
  for (const Variable& V : State.Variables) {
    P.firmware.Variables().Put(V);
  }
}

PowerCut::PowerCut(uint64_t At)
    : std::runtime_error("power cut before step " + std::to_string(At)), Step(At) {}

PowerCutter::PowerCutter(Platform& P, std::optional<uint64_t> CutBefore)
    : p_(P), cut_before_(CutBefore) {
  p_.machine.SetAccessHook([this](const Access& About, uint64_t) {
    if (About.Kind != AccessKind::Cpu) {
      Step();
    }
  });
  p_.firmware.Log().SetObserver([this](const CallRecord& Call) {
    if (Call.Service == "SetVariable") {
      Step();
    }
  });
}

PowerCutter::~PowerCutter() {
  p_.machine.SetAccessHook({});
  p_.firmware.Log().SetObserver({});
}

void PowerCutter::Step() {
  if (cut_before_ && steps_ == *cut_before_) {
    throw PowerCut(steps_);
  }
  ++steps_;
}

} // namespace sim

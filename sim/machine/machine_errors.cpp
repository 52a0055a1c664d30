// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/machine_errors.h"

#include <ostream>

namespace sim {

const char* StopKindName(StopKind Kind) {
  switch (Kind) {
  case StopKind::ColdReset:
    return "cold reset";
  case StopKind::WarmReset:
    return "warm reset";
  case StopKind::FullReset:
    return "full reset";
  case StopKind::Sleep:
    return "sleep state";
  case StopKind::DeadLoop:
    return "dead loop";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& Out, StopKind Kind) {
  return Out << StopKindName(Kind);
}

namespace {

std::string Describe(StopKind Kind, uint8_t SleepType) {
  std::string Text = std::string("platform stopped: ") + StopKindName(Kind);
  if (Kind == StopKind::Sleep) {
    // to_string gets the uint8_t as an integer, so a sleep type of 3 ends the text with S3, not
    // with a raw character.
    Text += " S" + std::to_string(SleepType);
  }
  return Text;
}

} // namespace

PlatformStopped::PlatformStopped(StopKind How, uint8_t SleepTypeWritten)
    : std::runtime_error(Describe(How, SleepTypeWritten)), Kind(How), SleepType(SleepTypeWritten) {}

} // namespace sim

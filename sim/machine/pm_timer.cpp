// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/pm_timer.h"

#include "platform/registers/chipset_window.h"

namespace sim {
namespace {

// Whole timer counts in Nanoseconds, exact (split so that the product cannot overflow).
uint64_t CountsIn(uint64_t Nanoseconds) {
  const uint64_t Seconds = Nanoseconds / kSecond;
  const uint64_t Rest = Nanoseconds % kSecond;
  return Seconds * PM_TIMER_FREQUENCY_HZ + Rest * PM_TIMER_FREQUENCY_HZ / kSecond;
}

} // namespace

uint32_t PmTimer::Read() const {
  const uint64_t Now = clock_->Now();
  uint64_t Counts = origin_value_ + CountsIn(Now - origin_time_);
  if (jump_ && Now >= jump_->At) {
    Counts -= jump_->Counts;
  }
  return static_cast<uint32_t>(Counts);
}

void PmTimer::Set(uint32_t Value) {
  origin_time_ = clock_->Now();
  origin_value_ = Value;
  if (jump_ && jump_->At <= origin_time_) {
    jump_.reset(); // a jump already behind us is part of the value now set
  }
}

} // namespace sim

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/cmos_clock_model.h"

#include <algorithm>

#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"

namespace sim {
namespace {

using namespace std::chrono;

constexpr uint8_t kDividerMask = 0x70;
constexpr uint8_t kDividerRunning = 0x20; // 32.768 kHz time base, divider running
constexpr uint64_t kStepwiseUpdates = 60;

// Seconds from Time to 9999-12-31 23:59:59, the last second the registers hold whole.
uint64_t SecondsToLastOfYear9999(sys_seconds Time) {
  const sys_seconds Last = sys_days(year(9999) / December / 31) + 23h + 59min + 59s;
  return Time < Last ? static_cast<uint64_t>((Last - Time).count()) : 0;
}

} // namespace

CmosClock::CmosClock(const VirtualClock& Clock) : clock_(&Clock) {
  bank0_[RTC_STATUS_A] = RTC_STATUS_A_DEFAULT;
  bank0_[RTC_STATUS_B] = RTC_STATUS_B_24HR;
  bank0_[RTC_STATUS_D] = 0x80;
  EncodeTime(bank0_, FormatOf(bank0_[RTC_STATUS_B]), sys_days(2000y / January / 1));
}

bool CmosClock::Running() const {
  return !frozen_ && !never_ends_ && !(bank0_[RTC_STATUS_B] & RTC_STATUS_B_SET) &&
         (bank0_[RTC_STATUS_A] & kDividerMask) == kDividerRunning;
}

void CmosClock::CatchUp() {
  const uint64_t Now = clock_->Now();
  if (Now < next_update_end_) {
    return;
  }
  uint64_t Due = (Now - next_update_end_) / kSecond + 1;
  next_update_end_ += Due * kSecond;
  if (!Running()) {
    return; // the divider chain counts on; the registers stay as they are
  }
  // Registers that hold no valid time update second by second until they carry into one;
  // from a valid time a stall of over a minute jumps, with the flags that the updates on the
  // way would have raised. A jump stops at the last second of the year 9999, whose carry the
  // century has no digit for: that one update runs as the registers do, into the year 0000,
  // and the stall jumps on from there.
  const CmosFormat Format = FormatOf(bank0_[RTC_STATUS_B]);
  while (Due > 0) {
    const std::optional<sys_seconds> From = DecodeTime(bank0_, Format);
    const uint64_t Jump = From ? std::min(Due, SecondsToLastOfYear9999(*From)) : 0;
    if (Due <= kStepwiseUpdates || Jump == 0) {
      Update();
      --Due;
      continue;
    }
    const bool Alarm = AlarmMatchesWithin(bank0_, Format, *From, Jump);
    AdvanceSeconds(bank0_, Format, Jump);
    RaiseFlags(Alarm);
    Due -= Jump;
  }
}

void CmosClock::Update() {
  AdvanceOneSecond(bank0_, FormatOf(bank0_[RTC_STATUS_B]));
  RaiseFlags(AlarmMatches());
}

void CmosClock::RaiseFlags(bool AlarmMatched) {
  uint8_t Flags = bank0_[RTC_STATUS_C] | RTC_STATUS_C_UF;
  if (AlarmMatched) {
    Flags |= RTC_STATUS_C_AF; // set whether or not the alarm interrupt is enabled
  }
  const uint8_t Enabled = bank0_[RTC_STATUS_B];
  if (((Flags & RTC_STATUS_C_AF) && (Enabled & RTC_STATUS_B_AIE)) ||
      ((Flags & RTC_STATUS_C_UF) && (Enabled & RTC_STATUS_B_UIE)) ||
      ((Flags & RTC_STATUS_C_PF) && (Enabled & RTC_STATUS_B_PIE))) {
    Flags |= RTC_STATUS_C_IRQF;
  }
  bank0_[RTC_STATUS_C] = Flags;
}

bool CmosClock::AlarmMatches() const {
  const auto Match = [this](uint8_t Alarm, uint8_t Time) {
    return bank0_[Alarm] >= kAlarmDontCare || bank0_[Alarm] == bank0_[Time];
  };
  const uint8_t DateAlarm = bank0_[RTC_STATUS_D] & RTC_STATUS_D_DATE_ALARM_MASK;
  return Match(RTC_SECONDS_ALARM, RTC_SECONDS) && Match(RTC_MINUTES_ALARM, RTC_MINUTES) &&
         Match(RTC_HOURS_ALARM, RTC_HOURS) &&
         (DateAlarm == 0 || DateAlarm == bank0_[RTC_DAY_OF_MONTH]);
}

bool CmosClock::UpdateInProgress() {
  CatchUp();
  if (never_ends_) {
    return true;
  }
  return Running() && clock_->Now() >= next_update_end_ - (kUipLead + kUpdateCycle);
}

uint64_t CmosClock::NextUpdateEnd() {
  CatchUp();
  return next_update_end_;
}

uint8_t CmosClock::ReadDataPort() {
  CatchUp();
  const uint8_t Index = index_ & CMOS_INDEX_MASK;
  switch (Index) {
  case RTC_STATUS_A:
    return (bank0_[Index] & ~RTC_STATUS_A_UIP) | (UpdateInProgress() ? RTC_STATUS_A_UIP : 0);
  case RTC_STATUS_C: {
    const uint8_t Flags = bank0_[Index];
    bank0_[Index] = 0; // reading the flags clears them
    return Flags;
  }
  default:
    return bank0_[Index];
  }
}

void CmosClock::WriteDataPort(uint8_t Value) {
  CatchUp();
  const uint8_t Index = index_ & CMOS_INDEX_MASK;
  switch (Index) {
  case RTC_STATUS_A:
    WriteStatusA(Value);
    break;
  case RTC_STATUS_C:
    break; // read-only
  default:
    bank0_[Index] = Value;
  }
}

void CmosClock::WriteStatusA(uint8_t Value) {
  const bool WasRunning = (bank0_[RTC_STATUS_A] & kDividerMask) == kDividerRunning;
  bank0_[RTC_STATUS_A] = Value & ~RTC_STATUS_A_UIP; // UIP is read-only
  if (!WasRunning && (Value & kDividerMask) == kDividerRunning) {
    next_update_end_ = clock_->Now() + kFirstUpdateAfterDividerReset;
  }
}

void CmosClock::SetTime(sys_seconds Time) {
  CatchUp();
  EncodeTime(bank0_, FormatOf(bank0_[RTC_STATUS_B]), Time);
}

std::optional<sys_seconds> CmosClock::Time() {
  CatchUp();
  return DecodeTime(bank0_, FormatOf(bank0_[RTC_STATUS_B]));
}

uint8_t CmosClock::Peek(uint8_t Index) {
  CatchUp();
  return bank0_.at(Index);
}

void CmosClock::Poke(uint8_t Index, uint8_t Value) {
  CatchUp();
  if (Index == RTC_STATUS_A) {
    WriteStatusA(Value);
  } else {
    bank0_.at(Index) = Value;
  }
}

void CmosClock::Freeze() {
  CatchUp();
  frozen_ = true;
}

void CmosClock::Unfreeze() {
  CatchUp();
  frozen_ = false;
}

void CmosClock::SetUpdateNeverEnds(bool NeverEnds) {
  CatchUp();
  never_ends_ = NeverEnds;
}

void CmosClock::PresetMode(bool Binary, bool Hour24) {
  CatchUp();
  const CmosFormat From = FormatOf(bank0_[RTC_STATUS_B]);
  uint8_t& StatusB = bank0_[RTC_STATUS_B];
  StatusB = static_cast<uint8_t>((StatusB & ~(RTC_STATUS_B_DM | RTC_STATUS_B_24HR)) |
                                 (Binary ? RTC_STATUS_B_DM : 0) | (Hour24 ? RTC_STATUS_B_24HR : 0));
  Reformat(bank0_, From, FormatOf(StatusB));
}

void CmosClock::LoseBattery() {
  CatchUp();
  bank0_.fill(0xFF);
  bank1_.fill(0xFF);
}

} // namespace sim

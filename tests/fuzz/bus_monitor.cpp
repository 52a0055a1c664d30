// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/bus_monitor.h"

#include <algorithm>
#include <chrono>

#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "sim/machine/trace_decoder.h"

namespace fuzz {
namespace {

constexpr uint8_t kTimeRegisters[] = {RTC_SECONDS,      RTC_MINUTES, RTC_HOURS, RTC_DAY_OF_WEEK,
                                      RTC_DAY_OF_MONTH, RTC_MONTH,   RTC_YEAR,  RTC_CENTURY};
constexpr uint8_t kAlarmRegisters[] = {RTC_SECONDS_ALARM, RTC_MINUTES_ALARM, RTC_HOURS_ALARM,
                                       RTC_STATUS_D};

bool OneOf(std::span<const uint8_t> Set, uint8_t Index) {
  return std::ranges::find(Set, Index) != Set.end();
}

bool LaterThanYear9999(std::chrono::sys_seconds Time) {
  using namespace std::chrono;
  return year_month_day{floor<days>(Time)}.year() > year{9999};
}

} // namespace

uint64_t StallOf(const BusEvent& Event) {
  switch (Event.Kind) {
  case BusEventKind::StallMicroseconds:
    return Event.Amount * sim::kMicrosecond;
  case BusEventKind::StallSeconds:
    return Event.Amount % 256 * sim::kSecond;
  case BusEventKind::StallDays:
    return (Event.Amount % 4096 + 3) * 86400 * sim::kSecond;
  default:
    return 0;
  }
}

BusMonitor::BusMonitor(sim::Machine& Machine, std::span<const BusEvent> Events)
    : machine_(Machine), events_(Events) {}

void BusMonitor::BeginCall(bool StartUp) {
  start_up_ = StartUp;
  time_writes_ = 0;
  alarm_writes_ = 0;
  repair_marked_ = false;
  longest_stall_ = 0;
  carried_past_9999_ = false;
  nmi_changes_.clear();
}

void BusMonitor::Observe(const sim::Access& About) {
  if (update_held_until_ && *update_held_until_ <= accesses_) {
    machine_.cmos.SetUpdateNeverEnds(false);
    update_held_until_.reset();
  }
  while (next_event_ < events_.size() && events_[next_event_].Before <= accesses_) {
    Play(events_[next_event_++]);
  }
  ++accesses_;
  if (About.Kind != sim::AccessKind::Port || About.Dir != sim::Direction::Write) {
    return;
  }
  // The bus hands a wide write to the byte-wide ports byte by byte, low byte first, so a
  // 16-bit write of port 0x70 sets the index and then writes the register it selects.
  uint8_t Index = machine_.cmos.ReadIndexPort();
  for (uint8_t I = 0; I < About.Width; ++I) {
    const uint64_t Port = About.Address + I;
    const auto Byte = static_cast<uint8_t>(About.Value >> (8 * I));
    if (Port == CMOS_INDEX.Port) {
      const bool Changes = ((Byte ^ Index) & CMOS_INDEX_NMI_MASK) != 0;
      // The clock check's repair marker goes to index 0x50 with the NMI bit clear, by design.
      const bool Marker = start_up_ && Byte == CMOS_REPAIR_MARKER;
      if (Changes && !Marker) {
        nmi_changes_.push_back(sim::AccessText(About) + " after port 0x70 held " + sim::Hex(Index));
      }
      Index = Byte;
    } else if (Port == CMOS_DATA.Port) {
      const uint8_t Register = Index & CMOS_INDEX_MASK;
      repair_marked_ |= Register == CMOS_REPAIR_MARKER && Byte == CMOS_REPAIR_MARK;
      time_writes_ += OneOf(kTimeRegisters, Register) ? 1 : 0;
      alarm_writes_ += OneOf(kAlarmRegisters, Register) ? 1 : 0;
    }
  }
}

void BusMonitor::Play(const BusEvent& Event) {
  sim::VirtualClock& Clock = machine_.clock;
  sim::CmosClock& Cmos = machine_.cmos;
  switch (Event.Kind) {
  case BusEventKind::StallMicroseconds:
  case BusEventKind::StallSeconds:
  case BusEventKind::StallDays: {
    // The clock steps registers that hold no valid time second by second until they carry
    // into one, which for a bad year takes up to a year of updates: a stall of days waits for
    // a valid clock, and is skipped before.
    const std::optional<std::chrono::sys_seconds> Before = Cmos.Time();
    if (Event.Kind == BusEventKind::StallDays && !Before) {
      break;
    }
    const uint64_t Stall = StallOf(Event);
    Clock.Advance(Stall);
    carried_past_9999_ |=
        Before && LaterThanYear9999(*Before + std::chrono::seconds(Stall / sim::kSecond + 1));
    longest_stall_ = std::max(longest_stall_, Stall);
    break;
  }
  case BusEventKind::UpdateBegins: {
    const uint64_t Rises =
        Cmos.NextUpdateEnd() - sim::CmosClock::kUipLead - sim::CmosClock::kUpdateCycle;
    Clock.Advance(Rises > Clock.Now() ? Rises - Clock.Now() : 0);
    break;
  }
  case BusEventKind::UpdateEnds:
    Clock.Advance(Cmos.NextUpdateEnd() - Clock.Now());
    break;
  case BusEventKind::UpdateHeld:
    Cmos.SetUpdateNeverEnds(true);
    update_held_until_ = accesses_ + Event.Amount % (kLongestUpdateHold + 1);
    break;
  case BusEventKind::UpdateReleased:
    Cmos.SetUpdateNeverEnds(false);
    update_held_until_.reset();
    break;
  }
}

} // namespace fuzz

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The MC146818-style CMOS clock and CMOS RAM: bank 0 (clock registers 0x00-0x0D, RAM
// 0x0E-0x7F) behind index port 0x70 and data port 0x71, and a 256-byte bank 1 behind 0x72/0x73.
//
// Timing, from the part's datasheet at a 32.768 kHz time base: once a second an update cycle of
// 1984 us advances the time; UIP (status A bit 7) rises 244 us before the cycle starts and falls
// when it ends, so a read that finds UIP clear has at least 244 us before the registers change.
// The registers take the new time when the cycle ends; alarm matching and the update-ended flag
// follow at that moment. The periodic interrupt is not modelled.
//
// Updates stop while SET (status B bit 7) is set (UIP then reads 0), while the divider (status
// A bits 4-6) is anything but 010 (0x26 runs, 0x66 holds it in reset), while frozen by a test,
// and while the "update never ends" fault holds UIP at 1. When the divider leaves reset, the
// first update ends half a second later.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "sim/machine/cmos_time_format.h"
#include "sim/machine/virtual_clock.h"

namespace sim {

class CmosClock {
public:
  static constexpr uint64_t kUipLead = 244 * kMicrosecond;
  static constexpr uint64_t kUpdateCycle = 1984 * kMicrosecond;
  static constexpr uint64_t kFirstUpdateAfterDividerReset = 500 * kMillisecond;

  // Reset state: 2000-01-01 00:00:00 (a Saturday), 24-hour BCD, A = 0x26, B = 0x02, D = 0x80;
  // the first update ends one second after power-on.
  explicit CmosClock(const VirtualClock& Clock);

  // Port side.
  uint8_t ReadIndexPort() const { return index_; }
  void WriteIndexPort(uint8_t Value) { index_ = Value; }
  uint8_t ReadDataPort();
  void WriteDataPort(uint8_t Value);
  uint8_t ReadExtendedIndexPort() const { return extended_index_; }
  void WriteExtendedIndexPort(uint8_t Value) { extended_index_ = Value; }
  uint8_t ReadExtendedDataPort() const { return bank1_[extended_index_]; }
  void WriteExtendedDataPort(uint8_t Value) { bank1_[extended_index_] = Value; }

  // Test side: no bus access, no trace, no side effects (Peek of status C leaves the flags).
  // Writes the time registers in the mode status B holds, weekday included.
  void SetTime(std::chrono::sys_seconds Time);
  // The time the registers hold now, in status B's mode; nothing if they hold no valid time.
  std::optional<std::chrono::sys_seconds> Time();
  uint8_t Peek(uint8_t Index);
  void Poke(uint8_t Index, uint8_t Value);
  uint8_t PeekExtended(uint8_t Index) const { return bank1_[Index]; }
  void PokeExtended(uint8_t Index, uint8_t Value) { bank1_[Index] = Value; }
  // The index port's value (bit 7 = NMI masked), as firmware before the driver left it.
  void SetIndexPort(uint8_t Value) { index_ = Value; }
  bool UpdateInProgress();
  // When the next update cycle ends (and the registers change); UIP rises
  // kUipLead + kUpdateCycle before.
  uint64_t NextUpdateEnd();
  void Freeze();
  void Unfreeze();

  // Faults.
  void SetUpdateNeverEnds(bool NeverEnds);
  // A clock left in binary and/or 12-hour mode: status B changed, time and alarm re-encoded.
  void PresetMode(bool Binary, bool Hour24);
  // Every byte of both banks reads 0xFF (the divider bits then stop the clock).
  void LoseBattery();

private:
  void CatchUp();
  bool Running() const;
  void Update();
  // The flags an update raises: update ended, the alarm if it matched, and the interrupt
  // request for what is enabled.
  void RaiseFlags(bool AlarmMatched);
  void WriteStatusA(uint8_t Value);
  bool AlarmMatches() const;

  const VirtualClock* clock_; // a pointer, so that a fresh model can be assigned at power-on
  CmosBank bank0_{};
  std::array<uint8_t, 256> bank1_{};
  uint8_t index_ = 0;
  uint8_t extended_index_ = 0;
  uint64_t next_update_end_ = kSecond;
  bool frozen_ = false;
  bool never_ends_ = false;
};

} // namespace sim

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The ACPI power-management I/O blocks: PM1 event (PM1_STS, PM1_EN), PM1 control (PM1_CNT) and
// the general-purpose event block GPE0 (status, then enables 4 bytes on). The machine decodes
// each block at the base the PM registers hold at the time of the access; the model itself
// sees byte offsets within a block, as the bus hands wider accesses over byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/machine/virtual_clock.h"

namespace sim {

class AcpiPm {
public:
  // SLP_EN does not stop the processor at once: the chipset takes some tens of microseconds to
  // sequence the power rails, and the code after the write (a POST code, the final loop) runs
  // meanwhile. The sleep state begins at the processor's dead loop or once this much time has
  // passed, whichever comes first.
  static constexpr uint64_t kSleepEntryLatency = 50 * kMicrosecond;

  explicit AcpiPm(const VirtualClock& Clock) : clock_(&Clock) {}

  static constexpr uint16_t kDefaultPm1EventBase = 0x0800;
  static constexpr uint16_t kDefaultPm1ControlBase = 0x0804;
  static constexpr uint16_t kDefaultGpe0Base = 0x0820;
  static constexpr uint16_t kPm1EventLength = 4;
  // PM1_CNT is 16 bits; the driver also reads it as 32, so the block answers for 4 bytes.
  static constexpr uint16_t kPm1ControlLength = 4;
  static constexpr uint16_t kGpe0Length = 8;

  // Port side, offsets within the block.
  uint8_t ReadEvent(uint16_t Offset) const { return event_[Offset]; }
  void WriteEvent(uint16_t Offset, uint8_t Value);
  uint8_t ReadControl(uint16_t Offset) const { return control_[Offset]; }
  // A write that sets SLP_EN starts the entry into the sleep state SLP_TYP.
  void WriteControl(uint16_t Offset, uint8_t Value);
  // Throws PlatformStopped once a sleep state that was started has begun; with AtDeadLoop the
  // processor has stopped doing anything else, and a started sleep state begins at once.
  void CheckSleep(bool AtDeadLoop = false) const;
  uint8_t ReadGpe0(uint16_t Offset) const { return gpe0_[Offset]; }
  void WriteGpe0(uint16_t Offset, uint8_t Value);

  // Test side.
  uint16_t Pm1Status() const { return Get16(event_, 0); }
  void RaisePm1Status(uint16_t Bits);
  // Fault: status bits that writing 1 does not clear (a button held down, say).
  void SetPm1StatusStuck(uint16_t Bits) { pm1_status_stuck_ = Bits; }
  uint16_t Pm1Enable() const { return Get16(event_, 2); }
  void SetPm1Enable(uint16_t Value);
  uint16_t Pm1Control() const { return Get16(control_, 0); }
  void SetPm1Control(uint16_t Value);
  // PM1_CNT and the two bytes above it, all that a dword access at the block's base reaches.
  void SetPm1ControlDword(uint32_t Value);
  uint32_t Gpe0Status() const { return Get32(gpe0_, 0); }
  void RaiseGpe0Status(uint32_t Bits);
  uint32_t Gpe0Enable() const { return Get32(gpe0_, 4); }
  void SetGpe0Enable(uint32_t Value);

private:
  template <std::size_t N>
  static uint16_t Get16(const std::array<uint8_t, N>& Block, std::size_t At) {
    return static_cast<uint16_t>(Block[At] | (Block[At + 1] << 8));
  }
  template <std::size_t N>
  static uint32_t Get32(const std::array<uint8_t, N>& Block, std::size_t At) {
    return Get16(Block, At) | (static_cast<uint32_t>(Get16(Block, At + 2)) << 16);
  }

  std::array<uint8_t, kPm1EventLength> event_{};
  std::array<uint8_t, kPm1ControlLength> control_{};
  std::array<uint8_t, kGpe0Length> gpe0_{};
  uint16_t pm1_status_stuck_ = 0;

  struct SleepEntry {
    uint8_t SleepType;
    uint64_t Begins;
  };
  const VirtualClock* clock_; // a pointer, so that a fresh model can be assigned at power-on
  std::optional<SleepEntry> sleep_;
};

} // namespace sim

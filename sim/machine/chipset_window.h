// SPDX-License-Identifier: BSD-2-Clause-Patent
// The chipset's memory-mapped window: byte registers at its base + offset, with the ACPI PM
// timer at +0x808. The window answers at its physical base until the firmware's switch to
// virtual addresses relocates it; from then on only the virtual base works, as the physical
// range is no longer mapped for the caller.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "board/board_settings.h"
#include "platform/registers/chipset_window.h"
#include "sim/machine/pm_timer.h"
#include "sim/machine/virtual_clock.h"

namespace sim {

class ChipsetWindow {
public:
  static constexpr uint64_t kSize = 0x1000;

  explicit ChipsetWindow(const VirtualClock& Clock) : timer(Clock) {}

  // The offset that an access of Width bytes at Address reaches. Throws BusFault for an
  // address outside the window, naming a stale physical address as such.
  uint32_t OffsetOf(uint64_t Address, uint8_t Width) const;

  // Bus side, by offset.
  uint8_t Read8(uint32_t Offset) const;
  void Write8(uint32_t Offset, uint8_t Value);
  uint32_t Read32(uint32_t Offset) const;
  void Write32(uint32_t Offset, uint32_t Value);

  uint64_t Base() const { return base_; }
  void Relocate(uint64_t VirtualBase);

  // Test side.
  uint8_t Peek(uint32_t Offset) const { return bytes_.at(Offset); }
  void Poke(uint32_t Offset, uint8_t Value) { bytes_.at(Offset) = Value; }
  // Fault: status bits at WINDOW_POWER_STATUS.Offset that writing 1 does not clear.
  void SetPowerStatusStuck(uint8_t Bits) { power_status_stuck_ = Bits; }

  PmTimer timer;

private:
  std::array<uint8_t, kSize> bytes_{};
  uint64_t base_ = BOARD_CHIPSET_MMIO_BASE;
  std::optional<uint64_t> physical_base_; // set once relocated
  uint8_t power_status_stuck_ = 0;
};

} // namespace sim

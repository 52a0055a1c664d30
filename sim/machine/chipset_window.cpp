// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/chipset_window.h"

#include "sim/machine/machine_errors.h"
#include "sim/machine/trace_decoder.h"

namespace sim {
namespace {

bool Within(uint64_t Address, uint8_t Width, uint64_t Base) {
  // The whole access must fit: a 4-byte one may start at offset 0xFFC but not at 0xFFD. Testing
  // Address >= Base first keeps the subtraction from wrapping.
  return Address >= Base && Address - Base <= ChipsetWindow::kSize - Width;
}

bool IsTimerByte(uint32_t Offset) {
  return Offset >= WINDOW_PM_TIMER.Offset && Offset < WINDOW_PM_TIMER.Offset + 4;
}

} // namespace

uint32_t ChipsetWindow::OffsetOf(uint64_t Address, uint8_t Width) const {
  // The current base is tried first, so a window relocated to its own physical address still
  // works.
  if (Within(Address, Width, base_)) {
    return static_cast<uint32_t>(Address - base_);
  }
  const std::string What = std::to_string(Width * 8) + "-bit MMIO access at " + Hex(Address);
  if (physical_base_ && Within(Address, Width, *physical_base_)) {
    throw StaleWindowAddress(What +
                             " goes through the chipset window's physical address, but the "
                             "window was relocated to " +
                             Hex(base_) + " at SetVirtualAddressMap: an unconverted pointer");
  }
  throw BusFault(What + " lies outside the chipset window [" + Hex(base_) + ", " +
                 Hex(base_ + kSize) + ")");
}

uint8_t ChipsetWindow::Read8(uint32_t Offset) const {
  if (IsTimerByte(Offset)) {
    return static_cast<uint8_t>(timer.Read() >> (8 * (Offset - WINDOW_PM_TIMER.Offset)));
  }
  return bytes_[Offset];
}

void ChipsetWindow::Write8(uint32_t Offset, uint8_t Value) {
  if (IsTimerByte(Offset)) {
    return; // the timer is read-only
  }
  if (Offset == WINDOW_POWER_STATUS.Offset) {
    // The pending bit is cleared by writing 1; the other bits are plain storage.
    const uint8_t Status = WINDOW_POWER_STATUS_PENDING;
    const uint8_t Cleared = Value & Status & static_cast<uint8_t>(~power_status_stuck_);
    // Writing 1 clears a pending bit unless it is stuck, writing 0 keeps it, and no write can set
    // it.
    bytes_[Offset] = static_cast<uint8_t>((Value & ~Status) | (bytes_[Offset] & Status & ~Cleared));
    return;
  }
  bytes_[Offset] = Value;
}

uint32_t ChipsetWindow::Read32(uint32_t Offset) const {
  if (Offset == WINDOW_PM_TIMER.Offset) {
    return timer.Read(); // one sample, not four bytes read at different moments
  }
  uint32_t Value = 0;
  for (uint32_t I = 0; I < 4; ++I) {
    Value |= static_cast<uint32_t>(Read8(Offset + I)) << (8 * I);
  }
  return Value;
}

void ChipsetWindow::Write32(uint32_t Offset, uint32_t Value) {
  // Lowest byte first, through Write8, so the timer and power status rules hold for dword writes
  // too.
  for (uint32_t I = 0; I < 4; ++I) {
    Write8(Offset + I, static_cast<uint8_t>(Value >> (8 * I)));
  }
}

void ChipsetWindow::Relocate(uint64_t VirtualBase) {
  // A second relocation keeps the original physical base, which OffsetOf needs to recognise stale
  // pointers.
  if (!physical_base_) {
    physical_base_ = base_;
  }
  base_ = VirtualBase;
}

} // namespace sim

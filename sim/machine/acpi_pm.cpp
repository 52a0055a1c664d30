// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/acpi_pm.h"

#include "platform/registers/acpi_pm.h"
#include "sim/machine/machine_errors.h"

namespace sim {
namespace {

// SLP_TYP and SLP_EN both lie in the high byte of PM1_CNT.
constexpr uint8_t kSleepEnableInHighByte = PM1_CNT_SLP_EN >> 8;
// Bit n of the 16-bit register is bit n - 8 of the byte at offset 1.
constexpr uint8_t kSleepTypeShiftInHighByte = PM1_CNT_SLP_TYP_SHIFT - 8;

} // namespace

void AcpiPm::WriteEvent(uint16_t Offset, uint8_t Value) {
  if (Offset < 2) {
    // PM1_STS: writing 1 clears a status bit, writing 0 leaves it.
    const uint8_t Stuck = static_cast<uint8_t>(pm1_status_stuck_ >> (8 * Offset));
    // With status 0x21, writing 0x01 leaves 0x20; if bit 0 is stuck, the mask becomes 0xFF and
    // 0x21 stays.
    event_[Offset] &= static_cast<uint8_t>(~Value | Stuck);
  } else {
    event_[Offset] = Value;
  }
}

void AcpiPm::WriteControl(uint16_t Offset, uint8_t Value) {
  if (Offset == 1 && (Value & kSleepEnableInHighByte)) {
    // SLP_EN is write-only: it reads back 0 while SLP_TYP keeps the state entered.
    control_[Offset] = Value & static_cast<uint8_t>(~kSleepEnableInHighByte);
    // The first SLP_EN write fixes type and start time; a later one updates control_ but does not
    // restart the delay.
    if (!sleep_) {
      sleep_ = SleepEntry{static_cast<uint8_t>((Value >> kSleepTypeShiftInHighByte) & 0x7),
                          clock_->Now() + kSleepEntryLatency};
    }
    return;
  }
  control_[Offset] = Value;
}

void AcpiPm::CheckSleep(bool AtDeadLoop) const {
  if (sleep_ && (AtDeadLoop || clock_->Now() >= sleep_->Begins)) {
    throw PlatformStopped(StopKind::Sleep, sleep_->SleepType);
  }
}

void AcpiPm::WriteGpe0(uint16_t Offset, uint8_t Value) {
  if (Offset < 4) {
    gpe0_[Offset] &= static_cast<uint8_t>(~Value); // GPE0 status: write 1 to clear
  } else {
    gpe0_[Offset] = Value;
  }
}

void AcpiPm::RaisePm1Status(uint16_t Bits) {
  event_[0] |= static_cast<uint8_t>(Bits);
  event_[1] |= static_cast<uint8_t>(Bits >> 8);
}

void AcpiPm::SetPm1Enable(uint16_t Value) {
  event_[2] = static_cast<uint8_t>(Value);
  event_[3] = static_cast<uint8_t>(Value >> 8);
}

// Stores the bytes directly, so SLP_EN set here starts no sleep, unlike in WriteControl.
void AcpiPm::SetPm1Control(uint16_t Value) {
  control_[0] = static_cast<uint8_t>(Value);
  control_[1] = static_cast<uint8_t>(Value >> 8);
}

void AcpiPm::SetPm1ControlDword(uint32_t Value) {
  for (size_t I = 0; I < kPm1ControlLength; ++I) {
    control_[I] = static_cast<uint8_t>(Value >> (8 * I));
  }
}

void AcpiPm::RaiseGpe0Status(uint32_t Bits) {
  for (size_t I = 0; I < 4; ++I) {
    gpe0_[I] |= static_cast<uint8_t>(Bits >> (8 * I));
  }
}

void AcpiPm::SetGpe0Enable(uint32_t Value) {
  for (size_t I = 0; I < 4; ++I) {
    // The enable bytes follow the four status bytes.
    gpe0_[4 + I] = static_cast<uint8_t>(Value >> (8 * I));
  }
}

} // namespace sim

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/pm_registers.h"

#include "platform/registers/pm_registers.h"
#include "sim/machine/acpi_pm.h"

namespace sim {

PmRegisters::PmRegisters() {
  // The platform's reset values of the ACPI block bases; every other register resets to 0.
  const auto SetBase = [this](uint8_t LowIndex, uint16_t Base) {
    registers_[LowIndex] = static_cast<uint8_t>(Base);
    registers_[LowIndex + 1] = static_cast<uint8_t>(Base >> 8);
  };
  SetBase(PM_PM1_EVT_BLK.LowIndex, AcpiPm::kDefaultPm1EventBase);
  SetBase(PM_PM1_CNT_BLK.LowIndex, AcpiPm::kDefaultPm1ControlBase);
  SetBase(PM_GPE0_BLK.LowIndex, AcpiPm::kDefaultGpe0Base);
}

uint16_t PmRegisters::Base16(uint8_t LowIndex) const {
  return static_cast<uint16_t>(registers_[LowIndex] |
                               (registers_[static_cast<uint8_t>(LowIndex + 1)] << 8));
}

} // namespace sim

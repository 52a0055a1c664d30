// SPDX-License-Identifier: BSD-2-Clause-Patent
// The chipset's power-management register file, behind an index/data port pair.
#pragma once

#include <stdint.h>

#include "platform/registers/register_types.h"

inline constexpr IoRegister8 PM_INDEX = {0xCD6};
inline constexpr IoRegister8 PM_DATA = {0xCD7};

// Reset configuration: bit 1 is set before a cold reset and cleared before the
// platform-specific one.
inline constexpr PmRegister PM_RESET_CONTROL = {0x10};
inline constexpr uint8_t PM_RESET_CONTROL_COLD = 0x02;

// Written before the capsule power-off.
inline constexpr PmRegister PM_POWER_OFF_CONTROL = {0x5B};
inline constexpr uint8_t PM_POWER_OFF_CONTROL_CAPSULE = 0x02;

// I/O bases of the ACPI blocks.
inline constexpr PmBaseRegister PM_PM1_EVT_BLK = {0x60};
inline constexpr PmBaseRegister PM_PM1_CNT_BLK = {0x62};
inline constexpr PmBaseRegister PM_GPE0_BLK = {0x68};

// Sleep control: bits 2-3 are cleared before the capsule sleep.
inline constexpr PmRegister PM_SLEEP_CONTROL = {0xB0};
inline constexpr uint8_t PM_SLEEP_CONTROL_CAPSULE_CLEAR = 0x0C;

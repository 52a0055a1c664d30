// SPDX-License-Identifier: BSD-2-Clause-Patent
// The chipset's memory-mapped register window.
#pragma once

#include <stdint.h>

#include "platform/registers/register_types.h"

// Byte registers prepared before the capsule sleep.
inline constexpr WindowRegister8 WINDOW_SLEEP_CONFIG = {0x20B}; // bits 0-1 become 01
inline constexpr uint8_t WINDOW_SLEEP_CONFIG_MASK = 0x03;
inline constexpr uint8_t WINDOW_SLEEP_CONFIG_CAPSULE = 0x01;
inline constexpr WindowRegister8 WINDOW_POWER_STATUS = {0x286}; // bit 3 cleared by writing 1
inline constexpr uint8_t WINDOW_POWER_STATUS_PENDING = 0x08;
inline constexpr WindowRegister8 WINDOW_WAKE_CONFIG = {0x2BE}; // bit 5 set before sleep
inline constexpr uint8_t WINDOW_WAKE_CONFIG_CAPSULE = 0x20;

// The ACPI power-management timer: 32 bits counting up at 3.579545 MHz.
inline constexpr WindowRegister32 WINDOW_PM_TIMER = {0x808};
inline constexpr uint32_t PM_TIMER_FREQUENCY_HZ = 3579545;

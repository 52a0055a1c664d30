// ACPI power-management registers: the PM1 event and control blocks and the general-purpose
// event block.
#pragma once

#include <stdint.h>

// Fixed addresses of the PM1 blocks on this platform.
inline constexpr uint16_t PM1_STS_PORT = 0x800;
inline constexpr uint16_t PM1_EN_PORT = 0x802;
inline constexpr uint16_t PM1_CNT_PORT = 0x804;

// PM1_STS bits are cleared by writing 1.
inline constexpr uint16_t PM1_STS_WAK = 0x8000;
inline constexpr uint16_t PM1_STS_PWRBTN = 0x0100;

// PM1_EN.
inline constexpr uint16_t PM1_EN_RTC = 0x0400;

// PM1_CNT: sleep type in bits 10-12, sleep enable in bit 13.
inline constexpr uint32_t PM1_CNT_SLP_TYP_SHIFT = 10;
inline constexpr uint32_t PM1_CNT_SLP_TYP_MASK = 0x1C00;
inline constexpr uint32_t PM1_CNT_SLP_EN = 0x2000;

constexpr uint32_t Pm1CntSleepType(uint32_t SleepType) {
  return (SleepType << PM1_CNT_SLP_TYP_SHIFT) & PM1_CNT_SLP_TYP_MASK;
}

inline constexpr uint32_t SLEEP_TYPE_S3 = 3; // suspend to RAM
inline constexpr uint32_t SLEEP_TYPE_S5 = 5; // soft off

// The enable half of the general-purpose event block lies 4 bytes past its base.
inline constexpr uint16_t GPE0_EN_OFFSET = 4;

// SPDX-License-Identifier: BSD-2-Clause-Patent
// ACPI power-management registers: the PM1 event and control blocks and the general-purpose
// event block.
#pragma once

#include <stdint.h>

#include "platform/registers/register_types.h"

// PM1 status, in the PM1 event block at its fixed address on this platform. Bits are cleared by
// writing 1.
inline constexpr IoRegister16 PM1_STS = {0x800};
inline constexpr uint16_t PM1_STS_WAK = 0x8000;
inline constexpr uint16_t PM1_STS_PWRBTN = 0x0100;

// PM1 enable.
inline constexpr IoRegister16 PM1_EN = {0x802};
inline constexpr uint16_t PM1_EN_RTC = 0x0400;

// PM1 control, in the PM1 control block at its fixed address on this platform. The register
// is 16 bits wide and is reached at two widths: the capsule sleep and the warm reset's capsule
// power-off read and write it as a dword, which also carries the two bytes above it unchanged;
// the capsule shutdown, like the plain shutdown that finds the block through PM registers
// 0x62/0x63 (Pm1ControlAt), reads and writes the word alone.
inline constexpr IoRegister32 PM1_CNT_32 = {0x804};
inline constexpr IoRegister16 PM1_CNT_16 = {0x804};
// Sleep type in bits 10-12, sleep enable in bit 13.
inline constexpr uint32_t PM1_CNT_SLP_TYP_SHIFT = 10;
inline constexpr uint32_t PM1_CNT_SLP_TYP_MASK = 0x1C00;
inline constexpr uint32_t PM1_CNT_SLP_EN = 0x2000;

inline constexpr uint32_t SLEEP_TYPE_S3 = 3; // suspend to RAM
inline constexpr uint32_t SLEEP_TYPE_S5 = 5; // soft off

// PM1_CNT with SLP_TYP replaced by SleepType; every other bit, SLP_EN included, as given.
constexpr uint32_t WithSleepType(uint32_t Pm1Cnt, uint32_t SleepType) {
  return (Pm1Cnt & ~PM1_CNT_SLP_TYP_MASK) |
         ((SleepType << PM1_CNT_SLP_TYP_SHIFT) & PM1_CNT_SLP_TYP_MASK);
}

// Writing SLP_EN together with a sleep type starts that sleep state at once.
constexpr uint32_t EnteringSleepType(uint32_t Pm1Cnt, uint32_t SleepType) {
  return WithSleepType(Pm1Cnt, SleepType) | PM1_CNT_SLP_EN;
}

static_assert(EnteringSleepType(0x0800, SLEEP_TYPE_S5) == 0x3400);
static_assert(WithSleepType(0x1001, SLEEP_TYPE_S3) == 0x0C01);

// The same PM1 registers found through the block bases that the PM registers hold.
constexpr IoRegister16 Pm1StatusAt(uint16_t Pm1EventBlock) {
  return {Pm1EventBlock};
}
constexpr IoRegister16 Pm1ControlAt(uint16_t Pm1ControlBlock) {
  return {Pm1ControlBlock};
}

// General-purpose event enables: the enable half of the block lies 4 bytes past its base.
inline constexpr uint16_t GPE0_EN_OFFSET = 4;
constexpr IoRegister32 Gpe0EnableAt(uint16_t Gpe0Block) {
  return {static_cast<uint16_t>(Gpe0Block + GPE0_EN_OFFSET)};
}

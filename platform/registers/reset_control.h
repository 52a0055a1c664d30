// SPDX-License-Identifier: BSD-2-Clause-Patent
// The reset control register. A write that raises bit 2 starts a reset, and the kind of reset is
// the one that bits 1 and 3 were set to by the write before it, not by the raising write itself:
// the warm sequence raises bit 2 with bit 1 set in the same write and still gets a warm reset,
// because the write before it left bit 1 clear.
#pragma once

#include <stdint.h>

#include "platform/registers/register_types.h"

inline constexpr IoRegister8 RESET_CONTROL = {0xCF9};
inline constexpr uint8_t RESET_CONTROL_SYS_RST = 0x02;  // system reset (clear: processor only)
inline constexpr uint8_t RESET_CONTROL_RST_CPU = 0x04;  // rising edge starts the reset
inline constexpr uint8_t RESET_CONTROL_FULL_RST = 0x08; // full reset: power cycled
inline constexpr uint8_t RESET_CONTROL_KIND_MASK =
    RESET_CONTROL_SYS_RST | RESET_CONTROL_RST_CPU | RESET_CONTROL_FULL_RST;

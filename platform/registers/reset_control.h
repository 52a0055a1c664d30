// The reset control register. A rising bit 2 starts the reset; bits 1 and 3 at that moment
// choose its kind.
#pragma once

#include <stdint.h>

inline constexpr uint16_t RESET_CONTROL_PORT = 0xCF9;
inline constexpr uint8_t RESET_CONTROL_SYS_RST = 0x02;  // system reset (clear: processor only)
inline constexpr uint8_t RESET_CONTROL_RST_CPU = 0x04;  // rising edge starts the reset
inline constexpr uint8_t RESET_CONTROL_FULL_RST = 0x08; // full reset: power cycled
inline constexpr uint8_t RESET_CONTROL_KIND_MASK =
    RESET_CONTROL_SYS_RST | RESET_CONTROL_RST_CPU | RESET_CONTROL_FULL_RST;

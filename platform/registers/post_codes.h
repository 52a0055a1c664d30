// The POST code port, the delay port and the codes the driver writes at its reset decisions.
#pragma once

#include <stdint.h>

inline constexpr uint16_t POST_CODE_PORT = 0x80;
inline constexpr uint16_t IO_DELAY_PORT = 0xED;

inline constexpr uint8_t POST_CODE_POWER_OFF = 0x05;
inline constexpr uint8_t POST_CODE_CAPSULE_WARM_RESET = 0x53;
inline constexpr uint8_t POST_CODE_CAPSULE_SLEEP_READY = 0x75;

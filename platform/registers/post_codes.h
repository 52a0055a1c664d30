// SPDX-License-Identifier: BSD-2-Clause-Patent
// The POST code port, the delay port and the codes the driver writes at its reset decisions.
#pragma once

#include <stdint.h>

#include "platform/registers/register_types.h"

inline constexpr IoRegister8 POST_CODE = {0x80};
// A write to it does nothing but take the time of one legacy bus cycle.
inline constexpr IoRegister8 IO_DELAY = {0xED};

inline constexpr uint8_t POST_CODE_POWER_OFF = 0x05;
inline constexpr uint8_t POST_CODE_CAPSULE_WARM_RESET = 0x53;
inline constexpr uint8_t POST_CODE_CAPSULE_SLEEP_READY = 0x75;

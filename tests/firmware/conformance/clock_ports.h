// SPDX-License-Identifier: BSD-2-Clause-Patent
// The CMOS clock's registers as the hardware holds them (raw bytes, BCD undecoded), read and
// written by the application itself through the index and data ports.
#pragma once

#include <stdint.h>

uint8_t ReadClockRegister(uint8_t Index);
void WriteClockRegister(uint8_t Index, uint8_t Value);

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/conformance/clock_ports.h"

#include "platform/hardware.h"
#include "platform/interrupts_masked.h"
#include "platform/registers/cmos.h"

uint8_t ReadClockRegister(uint8_t Index) {
  InterruptsMasked Masked;
  IoWrite8(CMOS_INDEX.Port, Index);
  return IoRead8(CMOS_DATA.Port);
}

void WriteClockRegister(uint8_t Index, uint8_t Value) {
  InterruptsMasked Masked;
  IoWrite8(CMOS_INDEX.Port, Index);
  IoWrite8(CMOS_DATA.Port, Value);
}

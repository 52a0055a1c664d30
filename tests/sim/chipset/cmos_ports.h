// SPDX-License-Identifier: BSD-2-Clause-Patent
// CMOS clock register access through the ports, as the driver makes it.
#pragma once

#include <cstdint>

#include "platform/hardware.h"
#include "platform/registers/cmos.h"

inline uint8_t ReadCmos(uint8_t Index) {
  IoWrite8(CMOS_INDEX.Port, Index);
  return IoRead8(CMOS_DATA.Port);
}

inline void WriteCmos(uint8_t Index, uint8_t Value) {
  IoWrite8(CMOS_INDEX.Port, Index);
  IoWrite8(CMOS_DATA.Port, Value);
}

// SPDX-License-Identifier: BSD-2-Clause-Patent
// A CMOS RAM byte as the board's firmware or a previous boot left it before the driver runs,
// written into the model from the test side: no bus access, nothing in the trace.
#pragma once

#include <cstdint>

#include "sim/machine/machine.h"

namespace sim {

struct CmosPreset {
  uint8_t Bank;  // 0: behind ports 0x70/0x71, bytes 0x00-0x7F; 1: behind 0x72/0x73, 0x00-0xFF
  uint8_t Index; // the byte within the bank
  uint8_t Value;
};

// False for a bank other than 0 and 1, and for bank 0 bytes from 0x80 up.
bool CmosByteExists(const CmosPreset& Preset);

// Writes the byte as the model's Poke or PokeExtended does, so a clock register takes effect
// as its write would (status A's divider, say). Throws std::invalid_argument for a byte that
// does not exist.
void ApplyCmosPreset(Machine& Target, const CmosPreset& Preset);

} // namespace sim

// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/cmos_preset.h"

#include <cstdio>
#include <stdexcept>
#include <tuple>

#include "sim/machine/cmos_time_format.h"

namespace sim {

bool CmosByteExists(const CmosPreset& Preset) {
  // Index is eight bits wide, so it always lies within bank 1's 256 bytes.
  return Preset.Bank == 1 || (Preset.Bank == 0 && Preset.Index < std::tuple_size_v<CmosBank>);
}

void ApplyCmosPreset(Machine& Target, const CmosPreset& Preset) {
  if (!CmosByteExists(Preset)) {
    char Text[48];
    std::snprintf(Text, sizeof Text, "no CMOS byte 0x%02X in bank %u", unsigned{Preset.Index},
                  unsigned{Preset.Bank});
    throw std::invalid_argument(Text);
  }
  if (Preset.Bank == 0) {
    Target.cmos.Poke(Preset.Index, Preset.Value);
  } else {
    Target.cmos.PokeExtended(Preset.Index, Preset.Value);
  }
}

} // namespace sim

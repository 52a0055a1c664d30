// SPDX-License-Identifier: BSD-2-Clause-Patent
// --cmos BANK:INDEX=VALUE: a CMOS RAM byte that the run starts with.
#pragma once

#include <string>

#include "sim/machine/cmos_preset.h"

namespace chipset_sim {

// BANK 0 or 1, INDEX and VALUE 0 to 0xFF, each in decimal or in hexadecimal after 0x. Bank 0
// takes its RAM, 0x0E-0x7F but the century 0x32: the clock's registers are --clock's. Throws
// std::invalid_argument naming --cmos and the text.
sim::CmosPreset ParseCmosPreset(const std::string& Text);

} // namespace chipset_sim

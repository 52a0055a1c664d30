// SPDX-License-Identifier: BSD-2-Clause-Patent
// A UEFI variable's name and data as chipset-sim shows them.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi/uefi_base.h"

namespace chipset_sim {

// The name's UTF-16 code units, each kept as one character (the driver's names are ASCII).
std::string NameText(const std::u16string& Name);

// Two hex digits a byte, "" for no data.
std::string BytesText(const std::vector<UINT8>& Data);

} // namespace chipset_sim

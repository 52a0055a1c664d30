// SPDX-License-Identifier: BSD-2-Clause-Patent
// EFI_STATUS values by their UEFI names, for chipset-sim's output and the tests' messages.
#pragma once

#include <string>

#include "platform/uefi/uefi_base.h"

namespace sim {

// The status's name, or its value in hex when UEFI gives it none the driver meets.
std::string StatusText(EFI_STATUS Status);

} // namespace sim

// EFI_STATUS values by their UEFI names, for chipset-sim's output.
#pragma once

#include <string>

#include "platform/uefi/uefi_base.h"

namespace chipset_sim {

std::string StatusText(EFI_STATUS Status);

} // namespace chipset_sim

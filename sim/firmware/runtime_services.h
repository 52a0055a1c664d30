// SPDX-License-Identifier: BSD-2-Clause-Patent
// The runtime-services table the simulated firmware hands out.
#pragma once

#include "platform/uefi/uefi_runtime_services.h"

namespace sim {

// The firmware's own services working, SetVirtualAddressMap among them (virtual_switch.cpp,
// where the switch also retires the physical table); the driver's five slots (time and reset)
// and the services the driver never uses report a misuse until written.
void FillRuntimeServices(EFI_RUNTIME_SERVICES& Table);

} // namespace sim

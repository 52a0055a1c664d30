// SPDX-License-Identifier: BSD-2-Clause-Patent
// The boot-services table the simulated firmware hands out.
#pragma once

#include "platform/uefi/uefi_boot_services.h"

namespace sim {

// Fills every slot: the services the driver uses with working ones, the rest with functions
// that report a misuse.
void FillBootServices(EFI_BOOT_SERVICES& Table);

// Recomputes the runtime table's checksum when Protocol is one of the two architectural
// protocols whose installation announces runtime-table slots (Reset and Real Time Clock), then
// keeps what the table holds (Firmware::RuntimeTableAtInstallations).
void AfterProtocolInstalled(const EFI_GUID& Protocol);

} // namespace sim

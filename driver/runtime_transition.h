// SPDX-License-Identifier: BSD-2-Clause-Patent
// What keeps the runtime services working across ExitBootServices and the switch to virtual
// addresses: the copy of the runtime table taken at ExitBootServices, and the notification
// functions of the events that the entry creates (the ExitBootServices one also sets
// AfterExitBootServices).
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

// The runtime table as it was at ExitBootServices: still the physical table while the switch
// to virtual addresses is in progress. Never converted itself.
extern EFI_RUNTIME_SERVICES* RuntimeServicesAtExit;

// ExitBootServices event (TPL_CALLBACK).
void EFIAPI OnExitBootServices(EFI_EVENT Event, void* Context);

// Virtual-address-change group members (TPL_NOTIFY). ConvertChipsetMmioBase's event is created
// first, so that it still finds the physical RuntimeServices, which ConvertRuntimeServices
// then converts.
void EFIAPI ConvertChipsetMmioBase(EFI_EVENT Event, void* Context);
void EFIAPI ConvertRuntimeServices(EFI_EVENT Event, void* Context);

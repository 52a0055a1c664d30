// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "driver/runtime_transition.h"

#include "platform/chipset_io.h"
#include "platform/firmware_services.h"

EFI_RUNTIME_SERVICES* RuntimeServicesAtExit = nullptr;

void EFIAPI OnExitBootServices(EFI_EVENT, void*) {
  RuntimeServicesAtExit = RuntimeServices;
  AfterExitBootServices = TRUE;
}

void EFIAPI ConvertChipsetMmioBase(EFI_EVENT, void*) {
  RuntimeServices->ConvertPointer(0, reinterpret_cast<void**>(&ChipsetMmioBase));
}

void EFIAPI ConvertRuntimeServices(EFI_EVENT, void*) {
  // Without the ExitBootServices event there is no copy taken at ExitBootServices. The firmware
  // still runs at physical addresses during the switch, so the table RuntimeServices holds is
  // the physical one and can convert itself.
  EFI_RUNTIME_SERVICES* Physical =
      RuntimeServicesAtExit != nullptr ? RuntimeServicesAtExit : RuntimeServices;
  Physical->ConvertPointer(0, reinterpret_cast<void**>(&RuntimeServices));
}

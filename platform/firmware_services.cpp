// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "platform/firmware_services.h"

EFI_BOOT_SERVICES* BootServices = nullptr;
EFI_RUNTIME_SERVICES* RuntimeServices = nullptr;
BOOLEAN AfterExitBootServices = FALSE;

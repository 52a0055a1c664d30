// SPDX-License-Identifier: BSD-2-Clause-Patent
// The image's entry point and its two phases.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_system_table.h"

extern "C" EFI_STATUS EFIAPI DriverEntryPoint(EFI_HANDLE ImageHandle,
                                              EFI_SYSTEM_TABLE* SystemTable);

// Captures the service tables, prepares the switch to virtual addresses and checks the clock.
void RunStartupSequence(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);

// Publishes the services; returns the status of the Real Time Clock protocol installation.
EFI_STATUS InstallDriverServices(EFI_HANDLE ImageHandle);

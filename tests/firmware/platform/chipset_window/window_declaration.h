// SPDX-License-Identifier: BSD-2-Clause-Patent
// The chipset window declared to the firmware as a platform declares its chipset's register
// window: memory-mapped I/O in the global coherency domain, uncached, and needed at runtime,
// so that the UEFI memory map lists it and runtime drivers can convert pointers into it.
#pragma once

#include "platform/uefi/uefi_base.h"

struct WindowDeclaration {
  EFI_STATUS Status;
  const char* Failed; // the service that refused, when Status is an error
};

WindowDeclaration DeclareRuntimeMmio(EFI_PHYSICAL_ADDRESS Base, UINT64 Length);

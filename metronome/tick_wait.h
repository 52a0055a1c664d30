// SPDX-License-Identifier: BSD-2-Clause-Patent
// The tick wait on the chipset's power-management timer, and the Metronome architectural
// protocol instance that offers it (both defined in tick_wait.cpp).
#pragma once

#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/uefi_base.h"

// The record the entry installs on the image handle (the instance itself, not a copy).
extern EFI_METRONOME_ARCH_PROTOCOL MetronomeProtocol;

EFI_STATUS EFIAPI WaitForTick(EFI_METRONOME_ARCH_PROTOCOL* This, UINT32 TickNumber);

// Busy-waits Microseconds on the power-management timer.
EFI_STATUS PmTimerWait(UINT64 Microseconds);

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Metronome architectural protocol: the firmware core's time base for short waits.
#pragma once

#include "uefi_base.h"

inline constexpr EFI_GUID EFI_METRONOME_ARCH_PROTOCOL_GUID = {
    0x26BACCB2, 0x6F42, 0x11D4, {0xBC, 0xE7, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};

struct EFI_METRONOME_ARCH_PROTOCOL;

using EFI_METRONOME_WAIT_FOR_TICK = EFI_STATUS(EFIAPI*)(EFI_METRONOME_ARCH_PROTOCOL* This,
                                                        UINT32 TickNumber);

struct EFI_METRONOME_ARCH_PROTOCOL {
  EFI_METRONOME_WAIT_FOR_TICK WaitForTick;
  UINT32 TickPeriod; // in units of 100 ns
};
static_assert(offsetof(EFI_METRONOME_ARCH_PROTOCOL, TickPeriod) == 8);
static_assert(sizeof(EFI_METRONOME_ARCH_PROTOCOL) == 16);

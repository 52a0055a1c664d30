// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Real Time Clock architectural protocol. It has no interface: installing it tells the
// firmware core that the four time services in the runtime services table are ready.
#pragma once

#include "uefi_base.h"

inline constexpr EFI_GUID EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID = {
    0x27CFAC87, 0x46CC, 0x11D4, {0x9A, 0x38, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

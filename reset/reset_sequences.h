// SPDX-License-Identifier: BSD-2-Clause-Patent
// The register sequence of each reset type, through the reset control port and the ACPI PM1
// registers. A rising bit 2 on the reset control port starts a reset of the kind that bits 1
// and 3 were set to by the write before it.
#pragma once

#include "platform/uefi/uefi_base.h"

// When TRUE, a cold reset asks the reset control for a full reset (power cycled). The entry
// sets it to the board's setting.
extern BOOLEAN FullResetEnabled;

// System reset with bit 1 of PM register 0x10 set; a full reset while FullResetEnabled.
[[noreturn]] void ColdReset();

// Returns only when the last look for a pending capsule found one and prepared its sleep.
void WarmReset();

// Sleep type 5 (soft off) through the PM1 blocks whose bases the PM registers hold.
[[noreturn]] void ShutdownReset();

// The platform's own reset: bit 1 of PM register 0x10 cleared, fixed reset control values.
[[noreturn]] void PlatformSpecificReset();

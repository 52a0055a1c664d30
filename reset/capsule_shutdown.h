// SPDX-License-Identifier: BSD-2-Clause-Patent
// The power-off that a shutdown becomes while a capsule update is pending.
#pragma once

// Clears the chipset's and the power button's status, then switches to sleep type 5.
[[noreturn]] void CapsuleShutdown();

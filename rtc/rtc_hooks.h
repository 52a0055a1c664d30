// SPDX-License-Identifier: BSD-2-Clause-Patent
// What a board's hook source sees of the clock: the two lists it defines, the types of their
// members, and the driver's own hook it may name in them.
#pragma once

#include "platform/uefi/uefi_base.h"

// Runs at the end of InitRtcRegisters, with interrupts as the time service left them.
using RTC_INIT_HOOK = void (*)();

// Defined by the board: null-terminated, called in order.
extern const RTC_INIT_HOOK RtcInitHookList[];

// Answers TRUE when the clock must be re-initialised although it holds a valid time.
using CMOS_HEALTH_HOOK = BOOLEAN (*)();

// Defined by the board: null-terminated, called in order by the clock check at load; the
// first member that answers TRUE sends the check to the repair and ends the list.
extern const CMOS_HEALTH_HOOK CmosHealthHookList[];

// TRUE when the platform has left its force-repair mark in the second CMOS bank. The driver
// never writes that byte.
BOOLEAN CmosMarkerHook();

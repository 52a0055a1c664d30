// One CMOS clock register at a time, with interrupts masked around the index/data pair and
// BCD conversion of the time and date registers; the wait for the clock's update cycle; and
// the re-initialisation of the clock's control registers.
#pragma once

#include "platform/uefi/uefi_base.h"

// Set by every WaitForRtcUpdate: 1 when the wait gave up, else 0.
extern UINT8 RtcUpdateTimedOut;

// Functions the platform runs at the end of InitRtcRegisters; null-terminated.
using RTC_INIT_HOOK = void (*)();
extern const RTC_INIT_HOOK RtcInitHookList[];

// Index 0x00 to 0x7F. Registers 0x00-0x09 and the century are BCD-decoded; a byte that is not
// two decimal digits reads as 0.
UINT8 ReadRtcRegister(UINT8 Index);

// Index 0x00 to 0x7F: the byte as the register holds it, never decoded.
UINT8 ReadRtcRegisterByte(UINT8 Index);

// Index 0x00 to 0x7F. Registers 0x00-0x09 and the century are BCD-encoded (Value 0 to 99).
void WriteRtcRegister(UINT8 Index, UINT8 Value);

// Returns once no update is in progress, or gives up (RtcUpdateTimedOut = 1).
void WaitForRtcUpdate();

// Puts status registers B, A and C back to the driver's settings, keeping the time.
void InitRtcRegisters();

// Brackets a group of register reads that must agree with each other: masks interrupts and
// waits for the update cycle to end (re-initialising a clock whose update never ends), so
// that the reads start just after an update. Returns whether interrupts were enabled, which
// EndConsistentRtcRead restores.
bool BeginConsistentRtcRead();
void EndConsistentRtcRead(bool InterruptsWereEnabled);

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The CMOS clock's registers as the services see them: one register at a time with interrupts
// masked around the index/data pair, in BCD for the time and date registers; the wait for the
// clock's update cycle; the re-initialisation of its control registers; its operating mode in
// status register B; and the full year from the year and century registers.
#pragma once

#include "platform/registers/rtc_registers.h"
#include "platform/uefi/uefi_base.h"

// Binary-coded decimal, the clock's format for its time, date and alarm registers: two decimal
// digits in one byte, the tens in the high nibble and the units in the low nibble.
inline constexpr UINT8 BCD_DIGIT_BITS = 4;
inline constexpr UINT8 BCD_UNITS_MASK = 0x0F;
inline constexpr UINT8 BCD_MAX_DIGIT = 9;
inline constexpr UINT8 BCD_BASE = 10;

// TRUE when both nibbles of the byte are decimal digits.
constexpr bool IsBcd(UINT8 Byte) {
  return (Byte >> BCD_DIGIT_BITS) <= BCD_MAX_DIGIT && (Byte & BCD_UNITS_MASK) <= BCD_MAX_DIGIT;
}

// The byte's value, or 0 when either nibble is not a decimal digit (a clock that lost power
// reads 0xFF everywhere): a 0 month or day then fails the callers' validation instead of posing
// as a date. Where 0 is a valid value (a second, a minute, an hour, a year within the century),
// the clock check at load tells such a byte by reading it raw.
constexpr UINT8 DecodeBcd(UINT8 Byte) {
  if (!IsBcd(Byte)) {
    return 0;
  }
  return static_cast<UINT8>((Byte >> BCD_DIGIT_BITS) * BCD_BASE + (Byte & BCD_UNITS_MASK));
}

// Value 0 to 99.
constexpr UINT8 EncodeBcd(UINT8 Value) {
  return static_cast<UINT8>((Value / BCD_BASE) << BCD_DIGIT_BITS | Value % BCD_BASE);
}

static_assert(IsBcd(0x99) && !IsBcd(0x9A) && !IsBcd(0xA9) && IsBcd(0x00));
static_assert(DecodeBcd(0x99) == 99 && DecodeBcd(0x9A) == 0 && DecodeBcd(0xA5) == 0);
static_assert(EncodeBcd(59) == 0x59 && EncodeBcd(20) == 0x20 && EncodeBcd(0) == 0x00);

// Index 0x00 to 0x7F: the byte as the register holds it, never decoded.
UINT8 ReadRtcRegisterByte(CmosRegister Register);

// Index 0x00 to 0x7F. Registers 0x00-0x09 and the century are BCD-decoded; a byte that is not
// two decimal digits reads as 0.
UINT8 ReadRtcRegister(CmosRegister Register);

// Index 0x00 to 0x7F. Registers 0x00-0x09 and the century are BCD-encoded (Value 0 to 99).
void WriteRtcRegister(CmosRegister Register, UINT8 Value);

// Reading status register C clears the clock's pending interrupt flags. The index keeps the
// NMI mask as the index port reads back; interrupts stay as they are (the entry calls it,
// when nothing else touches the CMOS).
void ClearRtcInterruptFlags();

// Set by every WaitForRtcUpdate: 1 when the wait gave up, else 0.
extern BOOLEAN RtcUpdateTimedOut;

// Returns once no update is in progress, or gives up (RtcUpdateTimedOut = TRUE).
void WaitForRtcUpdate();

// Puts status registers B, A and C back to the driver's settings, keeping the time.
void InitRtcRegisters();

// For a group of register reads that must agree with each other, made with interrupts masked
// from before this call to the last of the reads: waits until no update cycle is in progress
// (re-initialising a clock whose update never ends), so that the reads start at least 244 us
// before the registers next change.
void WaitOutRtcUpdate();

// The bits of status register B that make the data mode, and the value they must have: the
// driver's clock counts in 24-hour BCD mode.
inline constexpr UINT8 RTC_MODE_MASK = RTC_STATUS_B_DM | RTC_STATUS_B_24HR;
inline constexpr UINT8 RTC_DRIVER_MODE = RTC_STATUS_B_24HR;

// Reads status register B: TRUE when the clock counts in 24-hour BCD mode.
bool IsRtcInDriverMode();

// Puts the clock into 24-hour BCD mode, running, when it is not; every other bit of status
// register B stays as it was. The time registers are not converted.
void EnsureRtcMode();

// Sets the SET bit of status register B, unless it is set already, so that the clock does not
// update while its registers are written.
void HaltRtcUpdates();

// Clears the SET bit of status register B, when it is set; the clock runs on from the time its
// registers hold.
void ResumeRtcUpdates();

inline constexpr UINT8 YEARS_PER_CENTURY = 100;

// The full year of a year within the century that was just read, the century read after it.
UINT16 RtcYear(UINT8 YearInCentury);

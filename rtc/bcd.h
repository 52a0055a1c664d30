// Binary-coded decimal, the CMOS clock's format for its time, date and alarm registers: two
// decimal digits in one byte, the tens in the high nibble and the units in the low nibble.
#pragma once

#include "platform/uefi/uefi_base.h"

inline constexpr UINT8 BCD_DIGIT_BITS = 4;
inline constexpr UINT8 BCD_UNITS_MASK = 0x0F;
inline constexpr UINT8 BCD_MAX_DIGIT = 9;
inline constexpr UINT8 BCD_BASE = 10;

// TRUE when both nibbles of the byte are decimal digits.
constexpr bool IsBcd(UINT8 Byte) {
  return (Byte >> BCD_DIGIT_BITS) <= BCD_MAX_DIGIT && (Byte & BCD_UNITS_MASK) <= BCD_MAX_DIGIT;
}

// The byte's value, or 0 when either nibble is not a decimal digit (a clock that lost power
// reads 0xFF everywhere): a 0 then fails the callers' validation instead of posing as a date.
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

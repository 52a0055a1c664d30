// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/uefi_app/console.h"

#include "platform/uefi/simple_text_output_protocol.h"
#include "platform/uefi/uefi_system_table.h"

namespace {

EFI_SYSTEM_TABLE* Firmware;

} // namespace

void UseConsole(EFI_SYSTEM_TABLE* SystemTable) {
  Firmware = SystemTable;
}

// Characters past Capacity are dropped, which leaves room for the line break and terminator that
// Print adds.
void Line::Put(CHAR16 Character) {
  if (Length < Capacity) {
    Buffer[Length++] = Character;
  }
}

Line& Line::Text(const char* Ascii) {
  while (*Ascii != '\0') {
    Put(static_cast<CHAR16>(*Ascii++));
  }
  return *this;
}

Line& Line::Hex(UINT64 Value) {
  Text("0x");
  int Shift = 60;
  // Leading zero digits are skipped down to the last one, so 0 prints as 0x0 and 0x808 starts at
  // shift 8.
  while (Shift > 0 && ((Value >> Shift) & 0xF) == 0) {
    Shift -= 4;
  }
  for (; Shift >= 0; Shift -= 4) {
    Put(static_cast<CHAR16>("0123456789ABCDEF"[(Value >> Shift) & 0xF]));
  }
  return *this;
}

Line& Line::Decimal(INT64 Value) {
  // Negating in unsigned arithmetic also covers the lowest INT64, whose magnitude is 2^63.
  UINT64 Magnitude = Value < 0 ? 0 - static_cast<UINT64>(Value) : static_cast<UINT64>(Value);
  if (Value < 0) {
    Put(u'-');
  }
  CHAR16 Digits[20];
  int Count = 0;
  do {
    Digits[Count++] = static_cast<CHAR16>(u'0' + Magnitude % 10);
    Magnitude /= 10;
  } while (Magnitude != 0);
  while (Count > 0) {
    Put(Digits[--Count]);
  }
  return *this;
}

void Line::Print() {
  Buffer[Length++] = u'\r';
  Buffer[Length++] = u'\n';
  Buffer[Length] = 0;
  // A driver dispatched early may write before the console exists; its line is then lost.
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut = Firmware->ConOut;
  if (ConOut != nullptr) {
    ConOut->OutputString(ConOut, Buffer);
  }
  Length = 0;
}

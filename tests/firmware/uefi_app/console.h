// SPDX-License-Identifier: BSD-2-Clause-Patent
// A line of console output, built piece by piece and written through ConOut.
#pragma once

#include "platform/uefi/uefi_base.h"

struct EFI_SYSTEM_TABLE;

void UseConsole(EFI_SYSTEM_TABLE* SystemTable);

class Line {
public:
  Line& Text(const char* Ascii);
  Line& Hex(UINT64 Value);
  Line& Decimal(INT64 Value);
  // Writes the line and a line break, and empties it.
  void Print();

private:
  static constexpr UINTN Capacity = 200;
  CHAR16 Buffer[Capacity + 3];
  UINTN Length = 0;

  void Put(CHAR16 Character);
};

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Simple Text Output protocol behind the system table's ConOut and StdErr, members in the
// order UEFI defines them.
#pragma once

#include "uefi_base.h"

// Declared ahead because EFI_TEXT_STRING takes a pointer to the protocol before its members are
// defined.
struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

// The current state of the console, for callers to read; they change it through the protocol's
// functions. Valid mode numbers run from 0 to MaxMode - 1.
struct SIMPLE_TEXT_OUTPUT_MODE {
  INT32 MaxMode;
  INT32 Mode;
  INT32 Attribute;
  INT32 CursorColumn;
  INT32 CursorRow;
  BOOLEAN CursorVisible;
};
// Five INT32 fields fill bytes 0 to 19, and three bytes of padding after the flag round the size
// up to 24.
static_assert(offsetof(SIMPLE_TEXT_OUTPUT_MODE, CursorVisible) == 20);
static_assert(sizeof(SIMPLE_TEXT_OUTPUT_MODE) == 24);

// String is null-terminated.
using EFI_TEXT_STRING = EFI_STATUS(EFIAPI*)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This,
                                            const CHAR16* String);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  EFI_STATUS(EFIAPI* Reset)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN ExtendedVerification);
  EFI_TEXT_STRING OutputString;
  // Prints nothing: it reports whether the device can render every character of the string.
  EFI_TEXT_STRING TestString;
  EFI_STATUS(EFIAPI* QueryMode)
  (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber, UINTN* Columns, UINTN* Rows);
  EFI_STATUS(EFIAPI* SetMode)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber);
  // Foreground colour in bits 0-3, background in bits 4-6.
  EFI_STATUS(EFIAPI* SetAttribute)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Attribute);
  EFI_STATUS(EFIAPI* ClearScreen)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This);
  EFI_STATUS(EFIAPI* SetCursorPosition)
  (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Column, UINTN Row);
  EFI_STATUS(EFIAPI* EnableCursor)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN Visible);
  SIMPLE_TEXT_OUTPUT_MODE* Mode;
};
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString) == 0x08);
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, EnableCursor) == 0x40);
// Nine function pointers of eight bytes precede it: 9 * 8 = 0x48.
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, Mode) == 0x48);
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL) == 0x50);

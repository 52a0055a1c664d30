// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Status Code Runtime protocol and the status-code values the driver reports.
#pragma once

#include "uefi_base.h"

inline constexpr EFI_GUID EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID = {
    0xD2B2B828, 0x0826, 0x48A7, {0xB3, 0xDF, 0x98, 0x3C, 0x00, 0x60, 0x24, 0xF0}};

using EFI_STATUS_CODE_TYPE = UINT32;
using EFI_STATUS_CODE_VALUE = UINT32;

// Header of the optional extended data. Size counts just the bytes that follow the header, which
// start HeaderSize bytes from its beginning; Type tells how to interpret them.
struct EFI_STATUS_CODE_DATA {
  UINT16 HeaderSize;
  UINT16 Size;
  EFI_GUID Type;
};
// EFI_GUID needs four-byte alignment, so it follows the two UINT16 fields directly and the header
// stays at 20 bytes.
static_assert(offsetof(EFI_STATUS_CODE_DATA, Type) == 4);
static_assert(sizeof(EFI_STATUS_CODE_DATA) == 20);

using EFI_REPORT_STATUS_CODE = EFI_STATUS(EFIAPI*)(EFI_STATUS_CODE_TYPE Type,
                                                   EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
                                                   const EFI_GUID* CallerId,
                                                   const EFI_STATUS_CODE_DATA* Data);

struct EFI_STATUS_CODE_PROTOCOL {
  EFI_REPORT_STATUS_CODE ReportStatusCode;
};
static_assert(sizeof(EFI_STATUS_CODE_PROTOCOL) == 8);

// Status-code types.
inline constexpr EFI_STATUS_CODE_TYPE EFI_PROGRESS_CODE = 0x00000001;

// Status-code values: class in bits 24-31, subclass in bits 16-23, operation in bits 0-15.
inline constexpr EFI_STATUS_CODE_VALUE EFI_COMPUTING_UNIT = 0x00000000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_COMPUTING_UNIT_CHIPSET = EFI_COMPUTING_UNIT | 0x00060000;
// Operations from 0x1000 up take their meaning from the subclass, so such a value must be combined
// with its class and subclass before it is reported.
inline constexpr EFI_STATUS_CODE_VALUE EFI_SUBCLASS_SPECIFIC = 0x00001000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_CHIPSET_PC_DXE_SB_RT_INIT = EFI_SUBCLASS_SPECIFIC | 0x7;
// Class 0x00, subclass 0x06 and operation 0x1000 | 0x7 = 0x1007 occupy separate bits, so OR joins
// them without loss.
static_assert((EFI_COMPUTING_UNIT_CHIPSET | EFI_CHIPSET_PC_DXE_SB_RT_INIT) == 0x00061007);

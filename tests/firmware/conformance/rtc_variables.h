// SPDX-License-Identifier: BSD-2-Clause-Patent
// The driver's variables "EfiTime" and "RTCALARM" as the cases read and delete them. The
// vendor and attributes are written down here, not taken from the driver: the cases check
// the driver against them.
#pragma once

#include "platform/uefi/uefi_base.h"

// 9D0DA369-540B-46F8-85A0-2B5F2C301E15, the vendor of the driver's "EfiTime" and "RTCALARM".
inline constexpr EFI_GUID RtcVariableGuid = {
    0x9D0DA369, 0x540B, 0x46F8, {0x85, 0xA0, 0x2B, 0x5F, 0x2C, 0x30, 0x1E, 0x15}};
inline constexpr UINT32 RtcVariableAttributes = 7; // non-volatile, boot and runtime access

struct VariableRead {
  EFI_STATUS Status;
  UINT32 Attributes;
  UINTN Size;
};

VariableRead ReadRtcVariable(const CHAR16* Name, void* Buffer, UINTN BufferSize);
EFI_STATUS DeleteRtcVariable(const CHAR16* Name);

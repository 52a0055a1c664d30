// The firmware's tables as the application received them, and small helpers over them.
#pragma once

#include "platform/uefi/uefi_system_table.h"
#include "platform/uefi/uefi_time.h"

extern EFI_HANDLE ApplicationImage;
extern EFI_SYSTEM_TABLE* SystemTable;
extern EFI_BOOT_SERVICES* BootServices;
extern EFI_RUNTIME_SERVICES* RuntimeServices;

// Keeps the image's handle and the firmware's tables, as the image's entry point got them.
void UseFirmware(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table);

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

constexpr EFI_TIME MakeTime(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute,
                            UINT8 Second, INT16 TimeZone = 0, UINT8 Daylight = 0) {
  return {Year, Month, Day, Hour, Minute, Second, 0, 0, TimeZone, Daylight, 0};
}

bool SameBytes(const void* Left, const void* Right, UINTN Size);
void FillBytes(void* Buffer, UINT8 Value, UINTN Size);

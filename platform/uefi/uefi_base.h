// SPDX-License-Identifier: BSD-2-Clause-Patent
// Base types, status values and the calling convention shared by every UEFI interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Every firmware interface uses UEFI's x64 calling convention (arguments in RCX, RDX, R8, R9,
// shadow space on the stack), in the image and in the host build alike.
#define EFIAPI __attribute__((ms_abi))

using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using INT8 = int8_t;
using INT16 = int16_t;
using INT32 = int32_t;
using INT64 = int64_t;
using UINTN = uintptr_t;
using INTN = intptr_t;
using CHAR8 = char;
using CHAR16 = char16_t;

// A byte boolean: 1 is TRUE, 0 is FALSE.
using BOOLEAN = UINT8;
inline constexpr BOOLEAN TRUE = 1;
inline constexpr BOOLEAN FALSE = 0;

// Handles and events are pointers to what only the firmware knows, of two distinct types, so
// that an event passed where a handle belongs (or the reverse) does not compile.
struct EFI_HANDLE_OBJECT;
struct EFI_EVENT_OBJECT;
using EFI_HANDLE = EFI_HANDLE_OBJECT*;
using EFI_EVENT = EFI_EVENT_OBJECT*;
using EFI_PHYSICAL_ADDRESS = UINT64;
using EFI_VIRTUAL_ADDRESS = UINT64;

static_assert(sizeof(UINTN) == 8, "the driver is built for x86-64 only");
static_assert(sizeof(CHAR16) == 2);

// Status values: errors have the high bit set, warnings do not.
using EFI_STATUS = UINTN;
inline constexpr EFI_STATUS EFI_ERROR_BIT = UINTN{1} << 63;

constexpr bool EFI_ERROR(EFI_STATUS Status) {
  return (Status & EFI_ERROR_BIT) != 0;
}
constexpr EFI_STATUS EfiErrorCode(UINTN Code) {
  return EFI_ERROR_BIT | Code;
}

inline constexpr EFI_STATUS EFI_SUCCESS = 0;
inline constexpr EFI_STATUS EFI_LOAD_ERROR = EfiErrorCode(1);
inline constexpr EFI_STATUS EFI_INVALID_PARAMETER = EfiErrorCode(2);
inline constexpr EFI_STATUS EFI_UNSUPPORTED = EfiErrorCode(3);
inline constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EfiErrorCode(4);
inline constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EfiErrorCode(5);
inline constexpr EFI_STATUS EFI_NOT_READY = EfiErrorCode(6);
inline constexpr EFI_STATUS EFI_DEVICE_ERROR = EfiErrorCode(7);
inline constexpr EFI_STATUS EFI_WRITE_PROTECTED = EfiErrorCode(8);
inline constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EfiErrorCode(9);
inline constexpr EFI_STATUS EFI_VOLUME_CORRUPTED = EfiErrorCode(10);
inline constexpr EFI_STATUS EFI_VOLUME_FULL = EfiErrorCode(11);
inline constexpr EFI_STATUS EFI_NO_MEDIA = EfiErrorCode(12);
inline constexpr EFI_STATUS EFI_MEDIA_CHANGED = EfiErrorCode(13);
inline constexpr EFI_STATUS EFI_NOT_FOUND = EfiErrorCode(14);
inline constexpr EFI_STATUS EFI_ACCESS_DENIED = EfiErrorCode(15);
inline constexpr EFI_STATUS EFI_NO_RESPONSE = EfiErrorCode(16);
inline constexpr EFI_STATUS EFI_NO_MAPPING = EfiErrorCode(17);
inline constexpr EFI_STATUS EFI_TIMEOUT = EfiErrorCode(18);
inline constexpr EFI_STATUS EFI_NOT_STARTED = EfiErrorCode(19);
inline constexpr EFI_STATUS EFI_ALREADY_STARTED = EfiErrorCode(20);
inline constexpr EFI_STATUS EFI_ABORTED = EfiErrorCode(21);
inline constexpr EFI_STATUS EFI_SECURITY_VIOLATION = EfiErrorCode(26);
inline constexpr EFI_STATUS EFI_CRC_ERROR = EfiErrorCode(27);

static_assert(EFI_ERROR(EFI_NOT_FOUND) && !EFI_ERROR(EFI_SUCCESS));
static_assert(EFI_INVALID_PARAMETER == 0x8000000000000002ull);

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);
static_assert(offsetof(EFI_GUID, Data4) == 8);

// Task priority levels.
using EFI_TPL = UINTN;
inline constexpr EFI_TPL TPL_APPLICATION = 4;
inline constexpr EFI_TPL TPL_CALLBACK = 8;
inline constexpr EFI_TPL TPL_NOTIFY = 16;
inline constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

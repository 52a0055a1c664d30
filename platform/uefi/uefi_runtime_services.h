// SPDX-License-Identifier: BSD-2-Clause-Patent
// The runtime services table, every member in the order UEFI defines them.
#pragma once

#include "uefi_base.h"
#include "uefi_boot_services.h"
#include "uefi_table_header.h"
#include "uefi_time.h"

inline constexpr UINT64 EFI_RUNTIME_SERVICES_SIGNATURE = 0x56524553544e5552ull; // "RUNTSERV"

enum EFI_RESET_TYPE : UINT32 {
  EfiResetCold,
  EfiResetWarm,
  EfiResetShutdown,
  EfiResetPlatformSpecific
};
static_assert(sizeof(EFI_RESET_TYPE) == 4);

// ResetSystem's shape, which the Reset Notification protocol's functions share.
using EFI_RESET_SYSTEM = void(EFIAPI*)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus,
                                       UINTN DataSize, const void* ResetData);

// Variable attributes.
inline constexpr UINT32 EFI_VARIABLE_NON_VOLATILE = 0x00000001;
inline constexpr UINT32 EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x00000002;
inline constexpr UINT32 EFI_VARIABLE_RUNTIME_ACCESS = 0x00000004;

// ConvertPointer's DebugDisposition: the pointer may be NULL.
inline constexpr UINTN EFI_OPTIONAL_PTR = 0x00000001;

struct EFI_CAPSULE_HEADER {
  EFI_GUID CapsuleGuid;
  UINT32 HeaderSize;
  UINT32 Flags;
  UINT32 CapsuleImageSize;
};
static_assert(offsetof(EFI_CAPSULE_HEADER, HeaderSize) == 16);
static_assert(sizeof(EFI_CAPSULE_HEADER) == 28);

// What a service only reads is behind a const pointer. The capsule services keep theirs plain:
// the firmware may coalesce and process the capsules in place.
struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;

  // Time
  EFI_STATUS(EFIAPI* GetTime)(EFI_TIME* Time, EFI_TIME_CAPABILITIES* Capabilities);
  EFI_STATUS(EFIAPI* SetTime)(const EFI_TIME* Time);
  EFI_STATUS(EFIAPI* GetWakeupTime)(BOOLEAN* Enabled, BOOLEAN* Pending, EFI_TIME* Time);
  EFI_STATUS(EFIAPI* SetWakeupTime)(BOOLEAN Enable, const EFI_TIME* Time);

  // Virtual memory
  EFI_STATUS(EFIAPI* SetVirtualAddressMap)
  (UINTN MemoryMapSize, UINTN DescriptorSize, UINT32 DescriptorVersion,
   const EFI_MEMORY_DESCRIPTOR* VirtualMap);
  // Address is read and written: the pointer it holds is replaced by its virtual address.
  EFI_STATUS(EFIAPI* ConvertPointer)(UINTN DebugDisposition, void** Address);

  // Variables
  EFI_STATUS(EFIAPI* GetVariable)
  (const CHAR16* VariableName, const EFI_GUID* VendorGuid, UINT32* Attributes, UINTN* DataSize,
   void* Data);
  EFI_STATUS(EFIAPI* GetNextVariableName)
  (UINTN* VariableNameSize, CHAR16* VariableName, EFI_GUID* VendorGuid);
  EFI_STATUS(EFIAPI* SetVariable)
  (const CHAR16* VariableName, const EFI_GUID* VendorGuid, UINT32 Attributes, UINTN DataSize,
   const void* Data);

  // Miscellaneous
  EFI_STATUS(EFIAPI* GetNextHighMonotonicCount)(UINT32* HighCount);
  EFI_RESET_SYSTEM ResetSystem;

  // Since UEFI 2.0
  EFI_STATUS(EFIAPI* UpdateCapsule)
  (EFI_CAPSULE_HEADER** CapsuleHeaderArray, UINTN CapsuleCount,
   EFI_PHYSICAL_ADDRESS ScatterGatherList);
  EFI_STATUS(EFIAPI* QueryCapsuleCapabilities)
  (EFI_CAPSULE_HEADER** CapsuleHeaderArray, UINTN CapsuleCount, UINT64* MaximumCapsuleSize,
   EFI_RESET_TYPE* ResetType);
  EFI_STATUS(EFIAPI* QueryVariableInfo)
  (UINT32 Attributes, UINT64* MaximumVariableStorageSize, UINT64* RemainingVariableStorageSize,
   UINT64* MaximumVariableSize);
};

static_assert(offsetof(EFI_RUNTIME_SERVICES, GetTime) == 0x18);
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetTime) == 0x20);
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetWakeupTime) == 0x28);
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetWakeupTime) == 0x30);
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVirtualAddressMap) == 0x38);
static_assert(offsetof(EFI_RUNTIME_SERVICES, ConvertPointer) == 0x40);
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 0x48);
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetNextVariableName) == 0x50);
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVariable) == 0x58);
static_assert(offsetof(EFI_RUNTIME_SERVICES, ResetSystem) == 0x68);
static_assert(offsetof(EFI_RUNTIME_SERVICES, QueryVariableInfo) == 0x80);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 0x88);

// SPDX-License-Identifier: BSD-2-Clause-Patent
// The DXE services table: the global coherency domain's memory and I/O space services and
// the dispatcher services, found through the system table's configuration table. Members in
// the order the table defines them.
#pragma once

#include "uefi_base.h"
#include "uefi_table_header.h"

inline constexpr EFI_GUID DXE_SERVICES_TABLE_GUID = {
    0x05AD34BA, 0x6F02, 0x4214, {0x95, 0x2E, 0x4D, 0xA0, 0x39, 0x8E, 0x2B, 0xB9}};
// Stored little-endian, the lowest byte 0x44 ('D') comes first in memory, so the constant's eight
// bytes spell the text in reading order.
inline constexpr UINT64 DXE_SERVICES_SIGNATURE = 0x565245535f455844ull; // "DXE_SERV"

// The enumerators count up from 0 and travel as numbers across the firmware interface, so their
// order is fixed. The explicit UINT32 keeps the type at four bytes in descriptors and arguments.
enum EFI_GCD_MEMORY_TYPE : UINT32 {
  EfiGcdMemoryTypeNonExistent,
  EfiGcdMemoryTypeReserved,
  EfiGcdMemoryTypeSystemMemory,
  EfiGcdMemoryTypeMemoryMappedIo,
  EfiGcdMemoryTypePersistent,
  EfiGcdMemoryTypeMoreReliable,
  // One past the last real type (6 here): a bound for range checks, not a type to pass.
  EfiGcdMemoryTypeMaximum
};

enum EFI_GCD_IO_TYPE : UINT32 {
  EfiGcdIoTypeNonExistent,
  EfiGcdIoTypeReserved,
  EfiGcdIoTypeIo,
  EfiGcdIoTypeMaximum
};

// Chooses how an allocation uses its BaseAddress argument on input: ignored for the Any searches,
// the upper limit for the MaxAddress ones, the exact address wanted for EfiGcdAllocateAddress. On
// success it returns the address allocated.
enum EFI_GCD_ALLOCATE_TYPE : UINT32 {
  EfiGcdAllocateAnySearchBottomUp,
  EfiGcdAllocateMaxAddressSearchBottomUp,
  EfiGcdAllocateAddress,
  EfiGcdAllocateAnySearchTopDown,
  EfiGcdAllocateMaxAddressSearchTopDown,
  EfiGcdMaxAllocateType
};

struct EFI_GCD_MEMORY_SPACE_DESCRIPTOR {
  EFI_PHYSICAL_ADDRESS BaseAddress;
  UINT64 Length;
  UINT64 Capabilities; // the EFI_MEMORY_* attributes the range supports
  UINT64 Attributes;   // those in effect
  EFI_GCD_MEMORY_TYPE GcdMemoryType;
  EFI_HANDLE ImageHandle;  // the allocating image, NULL while unallocated
  EFI_HANDLE DeviceHandle; // the device it was allocated for, if any
};
// The four-byte type ends at 0x24, and four bytes of padding bring the handle to its eight-byte
// boundary at 0x28.
static_assert(offsetof(EFI_GCD_MEMORY_SPACE_DESCRIPTOR, GcdMemoryType) == 0x20);
static_assert(offsetof(EFI_GCD_MEMORY_SPACE_DESCRIPTOR, ImageHandle) == 0x28);
// Also the stride between elements of the array that GetMemorySpaceMap returns.
static_assert(sizeof(EFI_GCD_MEMORY_SPACE_DESCRIPTOR) == 0x38);

struct EFI_GCD_IO_SPACE_DESCRIPTOR {
  EFI_PHYSICAL_ADDRESS BaseAddress;
  UINT64 Length;
  EFI_GCD_IO_TYPE GcdIoType;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE DeviceHandle;
};
// The I/O descriptor has no capabilities or attributes, so its type sits at 0x10 and, after
// padding, its handle at 0x18.
static_assert(offsetof(EFI_GCD_IO_SPACE_DESCRIPTOR, ImageHandle) == 0x18);
static_assert(sizeof(EFI_GCD_IO_SPACE_DESCRIPTOR) == 0x28);

// The firmware fills this table and callers reach each service by its offset, so inserting,
// removing or reordering a member would make a call land on another service.
struct DXE_SERVICES {
  EFI_TABLE_HEADER Hdr;

  // Global coherency domain: memory space
  EFI_STATUS(EFIAPI* AddMemorySpace)
  (EFI_GCD_MEMORY_TYPE GcdMemoryType, EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length,
   UINT64 Capabilities);
  // Alignment is the base-2 logarithm of the boundary, not a byte count: 12 asks for 4 KB
  // alignment, 0 for none.
  EFI_STATUS(EFIAPI* AllocateMemorySpace)
  (EFI_GCD_ALLOCATE_TYPE GcdAllocateType, EFI_GCD_MEMORY_TYPE GcdMemoryType, UINTN Alignment,
   UINT64 Length, EFI_PHYSICAL_ADDRESS* BaseAddress, EFI_HANDLE ImageHandle,
   EFI_HANDLE DeviceHandle);
  EFI_STATUS(EFIAPI* FreeMemorySpace)(EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length);
  EFI_STATUS(EFIAPI* RemoveMemorySpace)(EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length);
  EFI_STATUS(EFIAPI* GetMemorySpaceDescriptor)
  (EFI_PHYSICAL_ADDRESS BaseAddress, EFI_GCD_MEMORY_SPACE_DESCRIPTOR* Descriptor);
  // Attributes replaces the whole set in effect. To change one attribute, read the descriptor
  // first and pass the others back; a bit outside the range's Capabilities is refused.
  EFI_STATUS(EFIAPI* SetMemorySpaceAttributes)
  (EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length, UINT64 Attributes);
  // The service allocates the array from pool, and the caller frees it with FreePool.
  EFI_STATUS(EFIAPI* GetMemorySpaceMap)
  (UINTN* NumberOfDescriptors, EFI_GCD_MEMORY_SPACE_DESCRIPTOR** MemorySpaceMap);

  // Global coherency domain: I/O space
  EFI_STATUS(EFIAPI* AddIoSpace)
  (EFI_GCD_IO_TYPE GcdIoType, EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length);
  EFI_STATUS(EFIAPI* AllocateIoSpace)
  (EFI_GCD_ALLOCATE_TYPE GcdAllocateType, EFI_GCD_IO_TYPE GcdIoType, UINTN Alignment, UINT64 Length,
   EFI_PHYSICAL_ADDRESS* BaseAddress, EFI_HANDLE ImageHandle, EFI_HANDLE DeviceHandle);
  EFI_STATUS(EFIAPI* FreeIoSpace)(EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length);
  EFI_STATUS(EFIAPI* RemoveIoSpace)(EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length);
  EFI_STATUS(EFIAPI* GetIoSpaceDescriptor)
  (EFI_PHYSICAL_ADDRESS BaseAddress, EFI_GCD_IO_SPACE_DESCRIPTOR* Descriptor);
  EFI_STATUS(EFIAPI* GetIoSpaceMap)
  (UINTN* NumberOfDescriptors, EFI_GCD_IO_SPACE_DESCRIPTOR** IoSpaceMap);

  // Dispatcher
  EFI_STATUS(EFIAPI* Dispatch)();
  // Only clears the schedule-on-request state of the named driver; it is loaded by a later
  // Dispatch.
  EFI_STATUS(EFIAPI* Schedule)(EFI_HANDLE FirmwareVolumeHandle, const EFI_GUID* FileName);
  EFI_STATUS(EFIAPI* Trust)(EFI_HANDLE FirmwareVolumeHandle, const EFI_GUID* FileName);

  // A firmware volume found in a capsule
  EFI_STATUS(EFIAPI* ProcessFirmwareVolume)
  (const void* FirmwareVolumeHeader, UINTN Size, EFI_HANDLE* FirmwareVolumeHandle);

  // Since PI 1.5
  EFI_STATUS(EFIAPI* SetMemorySpaceCapabilities)
  (EFI_PHYSICAL_ADDRESS BaseAddress, UINT64 Length, UINT64 Capabilities);
};
static_assert(offsetof(DXE_SERVICES, AddMemorySpace) == 0x18);
static_assert(offsetof(DXE_SERVICES, GetMemorySpaceDescriptor) == 0x38);
static_assert(offsetof(DXE_SERVICES, SetMemorySpaceAttributes) == 0x40);
static_assert(offsetof(DXE_SERVICES, AddIoSpace) == 0x50);
// Seven memory services from 0x18 reach 0x50, and six I/O services from there reach 0x80.
static_assert(offsetof(DXE_SERVICES, Dispatch) == 0x80);
// A table from before this member ends at 0xA0, so compare the header's size before calling it.
static_assert(offsetof(DXE_SERVICES, SetMemorySpaceCapabilities) == 0xA0);
static_assert(sizeof(DXE_SERVICES) == 0xA8);

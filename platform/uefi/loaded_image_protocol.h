// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Loaded Image protocol, which the firmware installs on every image's handle.
#pragma once

#include "device_path.h"
#include "uefi_base.h"
#include "uefi_boot_services.h"

// A declaration is enough here, since the protocol holds just a pointer to the table.
struct EFI_SYSTEM_TABLE;

inline constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = {
    0x5B1B31A1, 0x9562, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

struct EFI_LOADED_IMAGE_PROTOCOL {
  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL* FilePath; // the file within DeviceHandle's path
  void* Reserved;
  // Counts bytes, not characters, even when LoadOptions holds CHAR16 text.
  UINT32 LoadOptionsSize;
  void* LoadOptions;
  void* ImageBase;
  UINT64 ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  // NULL unless the image supplies a handler; UnloadImage calls it for a started image, and an
  // error return keeps the image loaded.
  EFI_STATUS(EFIAPI* Unload)(EFI_HANDLE ImageHandle);
};
// The four-byte Revision is followed by four bytes of padding.
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ParentHandle) == 0x08);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, FilePath) == 0x20);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize) == 0x30);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageBase) == 0x40);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 0x48);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageCodeType) == 0x50);
// The two memory types take four bytes each, filling 0x50 to 0x57 without padding.
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, Unload) == 0x58);
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 0x60);

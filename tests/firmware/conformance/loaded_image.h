// The Loaded Image protocol, and the device path node types that name the file an image was
// loaded from: the media file-path node, and the firmware-file node of an image dispatched
// from a firmware volume.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_boot_services.h"
#include "platform/uefi/uefi_system_table.h"

inline constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = {
    0x5B1B31A1, 0x9562, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

inline constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
inline constexpr UINT8 MEDIA_FILEPATH_DP = 0x04;     // followed by a null-terminated CHAR16 name
inline constexpr UINT8 MEDIA_PIWG_FW_FILE_DP = 0x06; // followed by the file's name, a GUID
inline constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7F;

struct EFI_LOADED_IMAGE_PROTOCOL {
  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL* FilePath;
  void* Reserved;
  UINT32 LoadOptionsSize;
  void* LoadOptions;
  void* ImageBase;
  UINT64 ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  EFI_STATUS(EFIAPI* Unload)(EFI_HANDLE ImageHandle);
};
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, FilePath) == 0x20);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageBase) == 0x40);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageCodeType) == 0x50);
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 0x60);

// SPDX-License-Identifier: BSD-2-Clause-Patent
// Device paths: a sequence of nodes, each opening with this header and Length bytes long in
// all, closed by an end node. Only the node types that name the file an image came from are
// defined: the media file-path node, and the firmware-file node of an image dispatched from a
// firmware volume.
#pragma once

#include "uefi_base.h"

struct EFI_DEVICE_PATH_PROTOCOL {
  UINT8 Type;
  UINT8 SubType;
  UINT8 Length[2]; // little-endian, header included; nodes need not be aligned
};
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

inline constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
inline constexpr UINT8 MEDIA_FILEPATH_DP = 0x04;     // followed by a null-terminated CHAR16 name
inline constexpr UINT8 MEDIA_PIWG_FW_FILE_DP = 0x06; // followed by the file's name, a GUID
inline constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7F;

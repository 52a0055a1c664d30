// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/uefi_app/driver_image.h"

#include "board/board_settings.h"
#include "tests/firmware/uefi_app/bytes.h"

namespace {

constexpr char16_t DriverFileName[] = u"ChipsetRuntimeDxe.efi";

UINT16 NodeLength(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return static_cast<UINT16>(Node->Length[0] | (Node->Length[1] << 8));
}

// The last media node of Path: a file-path node or a firmware-file node.
const EFI_DEVICE_PATH_PROTOCOL* LastMediaNode(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  const EFI_DEVICE_PATH_PROTOCOL* Found = nullptr;
  for (auto* Node = Path; Node != nullptr && Node->Type != END_DEVICE_PATH_TYPE;
       Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(
           reinterpret_cast<const UINT8*>(Node) + NodeLength(Node))) {
    if (NodeLength(Node) < sizeof(*Node)) {
      return nullptr;
    }
    if (Node->Type == MEDIA_DEVICE_PATH &&
        (Node->SubType == MEDIA_FILEPATH_DP || Node->SubType == MEDIA_PIWG_FW_FILE_DP)) {
      Found = Node;
    }
  }
  return Found;
}

// True when Node is the firmware-file node of the driver's file, named as the board's flash
// names it: the core dispatched the driver from a firmware volume.
bool NamesDriverFirmwareFile(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return Node != nullptr && Node->SubType == MEDIA_PIWG_FW_FILE_DP &&
         NodeLength(Node) == sizeof(*Node) + sizeof(EFI_GUID) &&
         SameGuid(*reinterpret_cast<const EFI_GUID*>(Node + 1), BOARD_FILE_GUID);
}

// True when Node is a file-path node naming the driver's file (in any directory, in any
// letter case, as the shell and the boot manager write it).
bool NamesDriverFile(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  if (Node == nullptr || Node->SubType != MEDIA_FILEPATH_DP) {
    return false;
  }
  const auto* Name = reinterpret_cast<const char16_t*>(Node + 1);
  UINTN Length = 0;
  while (Name[Length] != 0) {
    ++Length;
  }
  constexpr UINTN Wanted = sizeof(DriverFileName) / sizeof(DriverFileName[0]) - 1;
  if (Length < Wanted) {
    return false;
  }
  auto Lower = [](char16_t C) { return C >= u'A' && C <= u'Z' ? C - u'A' + u'a' : C; };
  for (UINTN I = 0; I < Wanted; ++I) {
    if (Lower(Name[Length - Wanted + I]) != Lower(DriverFileName[I])) {
      return false;
    }
  }
  return Length == Wanted || Name[Length - Wanted - 1] == u'\\';
}

} // namespace

UINTN FindDriverImages(DriverImage& Driver) {
  HandleList Holders(EFI_METRONOME_ARCH_PROTOCOL_GUID);
  UINTN Found = 0;
  for (UINTN I = 0; I < Holders.Count; ++I) {
    void* Image = nullptr;
    void* Metronome = nullptr;
    if (EFI_ERROR(BootServices->HandleProtocol(Holders.Handles[I], &EFI_LOADED_IMAGE_PROTOCOL_GUID,
                                               &Image))) {
      continue;
    }
    const auto* Node = LastMediaNode(static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Image)->FilePath);
    bool FromVolume = NamesDriverFirmwareFile(Node);
    if (!FromVolume && !NamesDriverFile(Node)) {
      continue;
    }
    BootServices->HandleProtocol(Holders.Handles[I], &EFI_METRONOME_ARCH_PROTOCOL_GUID, &Metronome);
    Driver = {Holders.Handles[I], static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Image),
              static_cast<EFI_METRONOME_ARCH_PROTOCOL*>(Metronome), FromVolume};
    ++Found;
  }
  return Found;
}

/*
 * Finds the driver among the handles that hold a Metronome protocol by comparing the file name in
 * each loaded image's device path. FindDriverImages passes each path to NamesDriverFile and
 * fetches the Metronome only after a match. With no match it returns 0 and leaves Driver as the
 * caller passed it.
 */
#include "tests/firmware/conformance/driver_image.h"

namespace {

constexpr char16_t DriverFileName[] = u"ChipsetRuntimeDxe.efi";

UINT16 NodeLength(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  // The length is stored low byte first: bytes 0x34, 0x01 give 0x0134.
  return static_cast<UINT16>(Node->Length[0] | (Node->Length[1] << 8));
}

// True when the last file-path node of Path names the driver's file (in any directory, in
// any letter case, as the shell and the boot manager write it).
bool NamesDriverFile(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  const char16_t* Name = nullptr;
  for (auto* Node = Path; Node != nullptr && Node->Type != END_DEVICE_PATH_TYPE;
       Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(
           reinterpret_cast<const UINT8*>(Node) + NodeLength(Node))) {
    // A length below the header's size is refused, since a length of 0 would keep the walk on this
    // node forever.
    if (NodeLength(Node) < sizeof(*Node)) {
      return false;
    }
    if (Node->Type == MEDIA_DEVICE_PATH && Node->SubType == MEDIA_FILEPATH_DP) {
      Name = reinterpret_cast<const char16_t*>(Node + 1);
    }
  }
  if (Name == nullptr) {
    return false;
  }
  UINTN Length = 0;
  while (Name[Length] != 0) {
    ++Length;
  }
  // The array's size includes the terminating null, so one is taken off, leaving 21 characters.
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
  // A longer name needs a backslash just before the match: "\EFI\ChipsetRuntimeDxe.efi" passes,
  // "MyChipsetRuntimeDxe.efi" does not.
  return Length == Wanted || Name[Length - Wanted - 1] == u'\\';
}

} // namespace

UINTN FindDriverImages(DriverImage& Driver) {
  HandleList Holders(EFI_METRONOME_ARCH_PROTOCOL_GUID);
  UINTN Found = 0;
  for (UINTN I = 0; I < Holders.Count; ++I) {
    EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
    EFI_GUID MetronomeGuid = EFI_METRONOME_ARCH_PROTOCOL_GUID;
    void* Image = nullptr;
    void* Metronome = nullptr;
    if (EFI_ERROR(BootServices->HandleProtocol(Holders.Handles[I], &LoadedImageGuid, &Image)) ||
        !NamesDriverFile(static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Image)->FilePath)) {
      continue;
    }
    BootServices->HandleProtocol(Holders.Handles[I], &MetronomeGuid, &Metronome);
    Driver = {Holders.Handles[I], static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Image),
              static_cast<EFI_METRONOME_ARCH_PROTOCOL*>(Metronome)};
    ++Found;
  }
  return Found;
}

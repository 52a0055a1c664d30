// What the driver's entry left behind: its protocols, the runtime table's slots and checksum.
#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/console.h"
#include "tests/firmware/conformance/firmware.h"
#include "tests/firmware/conformance/loaded_image.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/conformance/same_guid.h"

namespace {

constexpr char16_t DriverFileName[] = u"ChipsetRuntimeDxe.efi";
// The name of the driver's firmware file, under which the core dispatches it from a volume.
constexpr EFI_GUID DriverFirmwareFileGuid = {
    0x89CB4072, 0x77D4, 0x4EA3, {0x9B, 0x90, 0xA2, 0x33, 0x78, 0x81, 0xA1, 0xD2}};

struct HandleList {
  EFI_HANDLE* Handles = nullptr;
  UINTN Count = 0;

  explicit HandleList(EFI_GUID Protocol) {
    if (EFI_ERROR(
            BootServices->LocateHandleBuffer(ByProtocol, &Protocol, nullptr, &Count, &Handles))) {
      Count = 0;
    }
  }
  ~HandleList() {
    if (Handles != nullptr) {
      BootServices->FreePool(Handles);
    }
  }
  bool Holds(EFI_HANDLE Handle) const {
    for (UINTN I = 0; I < Count; ++I) {
      if (Handles[I] == Handle) {
        return true;
      }
    }
    return false;
  }
};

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

// True when Node is the firmware-file node of the driver's file: the core dispatched the
// driver from a firmware volume.
bool NamesDriverFirmwareFile(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return Node != nullptr && Node->SubType == MEDIA_PIWG_FW_FILE_DP &&
         NodeLength(Node) == sizeof(*Node) + sizeof(EFI_GUID) &&
         SameGuid(*reinterpret_cast<const EFI_GUID*>(Node + 1), DriverFirmwareFileGuid);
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

struct DriverImage {
  EFI_HANDLE Handle = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL* Image = nullptr;
  EFI_METRONOME_ARCH_PROTOCOL* Metronome = nullptr;
  // Dispatched from the platform's volume, where it replaced the firmware's own reset, clock
  // and metronome drivers; loaded from a file, it comes beside them.
  bool FromVolume = false;

  UINTN Providers() const { return FromVolume ? 1 : 2; }

  bool Contains(const void* Address) const {
    auto Base = reinterpret_cast<UINTN>(Image->ImageBase);
    auto At = reinterpret_cast<UINTN>(Address);
    return At >= Base && At - Base < Image->ImageSize;
  }
};

// The driver's image: the handle holding a Metronome protocol whose loaded image is the
// driver's file or firmware file. Exactly one handle must qualify, and no other provider
// holds the protocol when the driver came from the volume.
bool FindDriverImage(DriverImage& Driver) {
  HandleList Holders(EFI_METRONOME_ARCH_PROTOCOL_GUID);
  UINTN Found = 0;
  for (UINTN I = 0; I < Holders.Count; ++I) {
    EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
    EFI_GUID MetronomeGuid = EFI_METRONOME_ARCH_PROTOCOL_GUID;
    void* Image = nullptr;
    void* Metronome = nullptr;
    if (EFI_ERROR(BootServices->HandleProtocol(Holders.Handles[I], &LoadedImageGuid, &Image))) {
      continue;
    }
    const auto* Node = LastMediaNode(static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Image)->FilePath);
    bool FromVolume = NamesDriverFirmwareFile(Node);
    if (!FromVolume && !NamesDriverFile(Node)) {
      continue;
    }
    BootServices->HandleProtocol(Holders.Handles[I], &MetronomeGuid, &Metronome);
    Driver = {Holders.Handles[I], static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Image),
              static_cast<EFI_METRONOME_ARCH_PROTOCOL*>(Metronome), FromVolume};
    ++Found;
  }
  if (!CheckValue("install.metronome_on_driver_image_handle", Found, 1)) {
    return false;
  }
  Line()
      .Text(Driver.FromVolume ? "info: driver dispatched from a firmware volume, image at "
                              : "info: driver loaded from a file, image at ")
      .Hex(reinterpret_cast<UINTN>(Driver.Image->ImageBase))
      .Print();
  CheckValue("install.metronome_handles", Holders.Count, Driver.Providers());
  return true;
}

void CheckMetronome(const DriverImage& Driver) {
  CheckValue("install.metronome_tick_period", Driver.Metronome->TickPeriod, 1);
  Check("install.metronome_wait_in_image",
        Driver.Contains(reinterpret_cast<const void*>(Driver.Metronome->WaitForTick)));
  // Fewer than 10 ticks round down to no wait at all; longer waits would spin for ever here,
  // where the chipset's timer does not exist.
  CheckStatus("metronome.wait_9_ticks", Driver.Metronome->WaitForTick(Driver.Metronome, 9),
              EFI_SUCCESS);
}

void CheckRuntimeSlots(const DriverImage& Driver) {
  CheckValue("install.image_is_runtime_code", Driver.Image->ImageCodeType, EfiRuntimeServicesCode);
  struct Slot {
    const char* Case;
    const void* Service;
  };
  const Slot Slots[] = {
      {"install.slot_reset_system", reinterpret_cast<const void*>(RuntimeServices->ResetSystem)},
      {"install.slot_get_time", reinterpret_cast<const void*>(RuntimeServices->GetTime)},
      {"install.slot_set_time", reinterpret_cast<const void*>(RuntimeServices->SetTime)},
      {"install.slot_get_wakeup_time",
       reinterpret_cast<const void*>(RuntimeServices->GetWakeupTime)},
      {"install.slot_set_wakeup_time",
       reinterpret_cast<const void*>(RuntimeServices->SetWakeupTime)},
  };
  for (const Slot& Each : Slots) {
    Check(Each.Case, Driver.Contains(Each.Service));
  }
}

void CheckRuntimeTableCrc() {
  // The checksum covers HeaderSize bytes with the CRC32 field taken as zero.
  static UINT8 Copy[sizeof(EFI_RUNTIME_SERVICES)];
  UINT32 HeaderSize = RuntimeServices->Hdr.HeaderSize;
  if (!CheckValue("install.runtime_table_size", HeaderSize, sizeof(EFI_RUNTIME_SERVICES))) {
    return;
  }
  const auto* Table = reinterpret_cast<const UINT8*>(RuntimeServices);
  for (UINTN I = 0; I < HeaderSize; ++I) {
    Copy[I] = Table[I];
  }
  reinterpret_cast<EFI_TABLE_HEADER*>(Copy)->CRC32 = 0;
  UINT32 Crc = 0;
  BootServices->CalculateCrc32(Copy, HeaderSize, &Crc);
  CheckValue("install.runtime_table_crc32", RuntimeServices->Hdr.CRC32, Crc);
}

// The Reset and Real Time Clock architectural protocols: each on a handle of its own, apart
// from the image handle and from each other, with a NULL interface. Beside the firmware's
// own clock and reset drivers, the driver's make a second of each.
void CheckArchitecturalProtocols(const DriverImage& Driver) {
  HandleList Reset(EFI_RESET_ARCH_PROTOCOL_GUID);
  HandleList Rtc(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID);
  CheckValue("install.reset_arch_handles", Reset.Count, Driver.Providers());
  CheckValue("install.rtc_arch_handles", Rtc.Count, Driver.Providers());
  bool Apart = !Reset.Holds(Driver.Handle) && !Rtc.Holds(Driver.Handle);
  for (UINTN I = 0; I < Reset.Count; ++I) {
    Apart = Apart && !Rtc.Holds(Reset.Handles[I]);
  }
  Check("install.arch_protocols_on_separate_handles", Apart);
  const HandleList* Lists[] = {&Reset, &Rtc};
  const EFI_GUID Guids[] = {EFI_RESET_ARCH_PROTOCOL_GUID, EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID};
  bool NullInterfaces = true;
  for (UINTN L = 0; L < 2; ++L) {
    for (UINTN I = 0; I < Lists[L]->Count; ++I) {
      EFI_GUID Guid = Guids[L];
      void* Interface = &Guid;
      BootServices->HandleProtocol(Lists[L]->Handles[I], &Guid, &Interface);
      NullInterfaces = NullInterfaces && Interface == nullptr;
    }
  }
  Check("install.arch_protocols_null_interface", NullInterfaces);
}

} // namespace

void RunInstallationCases() {
  DriverImage Driver;
  if (!FindDriverImage(Driver)) {
    return;
  }
  CheckMetronome(Driver);
  CheckRuntimeSlots(Driver);
  CheckRuntimeTableCrc();
  CheckArchitecturalProtocols(Driver);
}

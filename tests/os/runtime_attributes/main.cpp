// SPDX-License-Identifier: BSD-2-Clause-Patent
// A harness part of the operating-system tests, not of the driver. Run from the shell after
// `load`, it rewrites the firmware's Memory Attributes Table so that the image providing
// ResetSystem is described section by section (code read-only and executable, the rest not
// executable), and reinstalls the table. The firmware describes only runtime images loaded
// before the end of DXE; one loaded later from the shell sits in an entry that is wholly not
// executable, and an OS that honours the table could not call the driver's code.
#include "platform/uefi/loaded_image_protocol.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/firmware.h"
#include "tests/firmware/uefi_app/handle_list.h"
#include "tests/os/runtime_attributes/table_split.h"

namespace {

// An image has a handful of sections; this leaves room for a gap before each.
constexpr UINTN RegionCapacity = 32;

// The loaded image whose pages hold Address.
EFI_LOADED_IMAGE_PROTOCOL* ImageHolding(const void* Address) {
  HandleList Images(EFI_LOADED_IMAGE_PROTOCOL_GUID);
  const auto At = reinterpret_cast<UINTN>(Address);
  for (UINTN I = 0; I < Images.Count; ++I) {
    void* Interface = nullptr;
    if (EFI_ERROR(BootServices->HandleProtocol(Images.Handles[I], &EFI_LOADED_IMAGE_PROTOCOL_GUID,
                                               &Interface))) {
      continue;
    }
    auto* Image = static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Interface);
    const auto Base = reinterpret_cast<UINTN>(Image->ImageBase);
    if (At >= Base && At - Base < Image->ImageSize) {
      return Image;
    }
  }
  return nullptr;
}

EFI_STATUS Fail(const char* Reason) {
  Line().Text("runtime-attributes: ").Text(Reason).Print();
  return EFI_LOAD_ERROR;
}

void PrintRegion(const ImageRegion& Region) {
  Line()
      .Text("runtime-attributes:   ")
      .Hex(Region.Start)
      .Text(" pages ")
      .Decimal(static_cast<INT64>(Region.Pages))
      .Text(Region.Attribute & EFI_MEMORY_RO ? " read-only" : " writable")
      .Text(Region.Attribute & EFI_MEMORY_XP ? " no-execute" : " executable")
      .Print();
}

} // namespace

extern "C" EFI_STATUS EFIAPI RuntimeAttributesMain(EFI_HANDLE ImageHandle,
                                                   EFI_SYSTEM_TABLE* Table) {
  UseFirmware(ImageHandle, Table);
  UseConsole(Table);

  const EFI_LOADED_IMAGE_PROTOCOL* Image =
      ImageHolding(reinterpret_cast<const void*>(RuntimeServices->ResetSystem));
  if (Image == nullptr || Image->ImageCodeType != EfiRuntimeServicesCode) {
    return Fail("ResetSystem lies in no runtime-code image");
  }
  const auto* Current = static_cast<const EFI_MEMORY_ATTRIBUTES_TABLE*>(
      FindConfigurationTable(EFI_MEMORY_ATTRIBUTES_TABLE_GUID));
  if (Current == nullptr) {
    return Fail("the firmware installed no memory attributes table");
  }
  ImageRegion Regions[RegionCapacity];
  const auto Base = reinterpret_cast<UINTN>(Image->ImageBase);
  const UINTN Count = DescribeImageRegions(static_cast<const UINT8*>(Image->ImageBase), Base,
                                           Image->ImageSize, Regions, RegionCapacity);
  if (Count == 0) {
    return Fail("the image's sections do not fall on page boundaries");
  }

  // The operating system reads the table while it starts, before it reclaims this memory.
  void* Rewritten = nullptr;
  if (EFI_ERROR(BootServices->AllocatePool(EfiACPIReclaimMemory, SplitTableSize(Current, Count),
                                           &Rewritten))) {
    return Fail("no memory for the new table");
  }
  auto* Split = static_cast<EFI_MEMORY_ATTRIBUTES_TABLE*>(Rewritten);
  if (EFI_ERROR(SplitTableForImage(Current, Regions, Count, Split))) {
    BootServices->FreePool(Rewritten);
    return Fail("no runtime-code entry of the table holds the image");
  }
  if (EFI_ERROR(
          BootServices->InstallConfigurationTable(&EFI_MEMORY_ATTRIBUTES_TABLE_GUID, Split))) {
    BootServices->FreePool(Rewritten);
    return Fail("the new table could not be installed");
  }
  Line().Text("runtime-attributes: image at ").Hex(Base).Text(" described by section").Print();
  for (UINTN I = 0; I < Count; ++I) {
    PrintRegion(Regions[I]);
  }
  return EFI_SUCCESS;
}

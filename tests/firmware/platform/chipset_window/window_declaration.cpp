// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/platform/chipset_window/window_declaration.h"

#include "platform/uefi/dxe_services.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

constexpr UINT64 WindowAttributes = EFI_MEMORY_UC | EFI_MEMORY_RUNTIME;

// Memory space that nothing describes yet is added as I/O with the capabilities the window
// needs; space that already is I/O gains them. Any other kind of space is not the window's.
WindowDeclaration MakeMmioSpace(DXE_SERVICES* Dxe, EFI_PHYSICAL_ADDRESS Base, UINT64 Length) {
  EFI_GCD_MEMORY_SPACE_DESCRIPTOR Found = {};
  EFI_STATUS Status = Dxe->GetMemorySpaceDescriptor(Base, &Found);
  if (EFI_ERROR(Status)) {
    return {Status, "GetMemorySpaceDescriptor"};
  }
  if (Found.GcdMemoryType == EfiGcdMemoryTypeNonExistent) {
    Status = Dxe->AddMemorySpace(EfiGcdMemoryTypeMemoryMappedIo, Base, Length, WindowAttributes);
    return {Status, "AddMemorySpace"};
  }
  if (Found.GcdMemoryType != EfiGcdMemoryTypeMemoryMappedIo) {
    return {EFI_ACCESS_DENIED, "GetMemorySpaceDescriptor (the window lies in memory, not I/O)"};
  }
  // Both capability bits must be present; one alone still takes the call below.
  if ((Found.Capabilities & WindowAttributes) == WindowAttributes) {
    return {EFI_SUCCESS, nullptr};
  }
  // The call replaces the whole capability set, so the existing bits are passed along with the new
  // ones.
  Status = Dxe->SetMemorySpaceCapabilities(Base, Length, Found.Capabilities | WindowAttributes);
  return {Status, "SetMemorySpaceCapabilities"};
}

} // namespace

WindowDeclaration DeclareRuntimeMmio(EFI_PHYSICAL_ADDRESS Base, UINT64 Length) {
  auto* Dxe = static_cast<DXE_SERVICES*>(FindConfigurationTable(DXE_SERVICES_TABLE_GUID));
  if (Dxe == nullptr || Dxe->Hdr.Signature != DXE_SERVICES_SIGNATURE) {
    return {EFI_NOT_FOUND, "the DXE services table"};
  }
  WindowDeclaration Made = MakeMmioSpace(Dxe, Base, Length);
  if (EFI_ERROR(Made.Status)) {
    return Made;
  }
  // Capabilities only permit attributes; this call puts them in force, so it has to come last. The
  // service name is filled in on success too, so callers must test Status first.
  return {Dxe->SetMemorySpaceAttributes(Base, Length, WindowAttributes),
          "SetMemorySpaceAttributes"};
}

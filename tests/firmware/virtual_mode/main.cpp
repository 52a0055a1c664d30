// SPDX-License-Identifier: BSD-2-Clause-Patent
// VirtualMode.efi: takes the machine into virtual mode as an operating system's loader does
// (ExitBootServices, then SetVirtualAddressMap with every runtime region moved up by a fixed
// offset) and tells, by a POST code, what became of the driver's window pointer: converted
// to its virtual address ('V'), left physical because no runtime region holds it ('P'), or
// neither ('?'). It then resets the machine, which ends the test's QEMU run. A failure before
// the switch writes 'E'.
//
// The pointer is found before the switch as the one 8-byte-aligned word of the driver's image
// that holds the window's physical address.
#include "board/board_settings.h"
#include "platform/hardware.h"
#include "platform/registers/chipset_window.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/reset_control.h"
#include "tests/firmware/uefi_app/driver_image.h"

namespace {

constexpr UINT64 VirtualOffset = 0x0000100000000000ull; // runtime regions move up by 16 TiB

constexpr UINT8 Converted = 'V';
constexpr UINT8 Physical = 'P';
constexpr UINT8 Neither = '?';
constexpr UINT8 SetupFailed = 'E';

constexpr UINTN MapCapacity = 64 * 1024;
alignas(8) UINT8 Map[MapCapacity];

// The driver's word holding the window's address, or NULL unless exactly one does.
volatile UINT64* FindWindowPointer(const DriverImage& Driver) {
  auto* Words = static_cast<volatile UINT64*>(Driver.Image->ImageBase);
  volatile UINT64* Found = nullptr;
  UINTN Matches = 0;
  for (UINTN I = 0; I < Driver.Image->ImageSize / sizeof(UINT64); ++I) {
    if (Words[I] == BOARD_CHIPSET_MMIO_BASE) {
      Found = &Words[I];
      ++Matches;
    }
  }
  return Matches == 1 ? Found : nullptr;
}

// The memory map as ExitBootServices needs it: fetched right before, with its key.
bool ExitBootServices(EFI_HANDLE Image, UINTN& Size, UINTN& DescriptorSize, UINT32& Version) {
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    UINTN Key = 0;
    Size = MapCapacity;
    if (EFI_ERROR(BootServices->GetMemoryMap(&Size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(Map),
                                             &Key, &DescriptorSize, &Version))) {
      return false;
    }
    if (!EFI_ERROR(BootServices->ExitBootServices(Image, Key))) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void ReportAndReset(UINT8 Code) {
  IoWrite8(POST_CODE.Port, Code);
  IoWrite8(RESET_CONTROL.Port, RESET_CONTROL_SYS_RST);
  IoWrite8(RESET_CONTROL.Port, RESET_CONTROL_SYS_RST | RESET_CONTROL_RST_CPU);
  CpuDeadLoop();
}

} // namespace

extern "C" EFI_STATUS EFIAPI VirtualModeMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table) {
  UseFirmware(ImageHandle, Table);
  DriverImage Driver;
  volatile UINT64* Pointer = FindDriverImages(Driver) == 1 ? FindWindowPointer(Driver) : nullptr;
  UINTN Size = 0;
  UINTN DescriptorSize = 0;
  UINT32 Version = 0;
  if (Pointer == nullptr || !ExitBootServices(ImageHandle, Size, DescriptorSize, Version)) {
    ReportAndReset(SetupFailed);
  }
  for (UINTN Index = 0; (Index + 1) * DescriptorSize <= Size; ++Index) {
    EFI_MEMORY_DESCRIPTOR* Entry = MemoryDescriptorAt(Map, DescriptorSize, Index);
    if ((Entry->Attribute & EFI_MEMORY_RUNTIME) != 0) {
      Entry->VirtualStart = Entry->PhysicalStart + VirtualOffset;
    }
  }
  if (EFI_ERROR(RuntimeServices->SetVirtualAddressMap(
          Size, DescriptorSize, Version, reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(Map)))) {
    ReportAndReset(SetupFailed);
  }
  // The firmware keeps running on its identity mapping, so the word is still readable here.
  const UINT64 Window = *Pointer;
  ReportAndReset(Window == BOARD_CHIPSET_MMIO_BASE + VirtualOffset ? Converted
                 : Window == BOARD_CHIPSET_MMIO_BASE               ? Physical
                                                                   : Neither);
}
